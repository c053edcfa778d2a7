# Folder bundles: each program is <Name>.app/<Name> with its resources in <Name>.app/Resources,
# in the build output (VELMORA_BUNDLES_DIR) as in the install folder, so that tests run the
# real layout and platform::Bundle finds the resources beside the executable.
#
#   velmora_add_bundle(NAME Velflash SOURCES main.cpp LIBS vkr_flasher_ui
#                      [STRINGS Velflash] [RESOURCES extra files...] [PARTS targets...])
#
# Makes the executable target <NAME> in <build>/bundles/<NAME>.app and copies into its
# Resources/ the compiled strings table <STRINGS>.qm (default: <NAME>.qm, when resources/strings
# has a source for it), the suite's shared resources (VELMORA_SUITE_RESOURCES: pictures, the
# built-in profile, the factory reset files, the guide) and the RESOURCES given. `cmake --install`
# puts the bundle, with the same shape, into the install prefix (the install folder).
# PARTS names the other targets that build into the bundle (a library beside the program).
# A release build with a signing key signs the bundle once all of it is built
# (velmora_sign_bundle) and installs the signed folder as it stands, so that the installed
# bundle is the one signed. Every bundle made is listed in the global property VELMORA_BUNDLES.

set(VELMORA_BUNDLES_DIR ${PROJECT_BINARY_DIR}/bundles)

function(velmora_add_bundle)
  cmake_parse_arguments(B "" "NAME;STRINGS" "SOURCES;LIBS;RESOURCES;PARTS" ${ARGN})
  if(NOT B_NAME OR NOT B_SOURCES)
    message(FATAL_ERROR "velmora_add_bundle needs NAME and SOURCES")
  endif()
  if(NOT B_STRINGS)
    set(B_STRINGS ${B_NAME})
  endif()
  set(bundle ${VELMORA_BUNDLES_DIR}/${B_NAME}.app)

  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS})
  # A library the program never calls is not loaded at its start; what it uses only now and
  # then (print support, the network, the keyring) it opens itself on first use.
  target_link_options(${B_NAME} PRIVATE LINKER:--as-needed)
  # Every library a bundle loads at start is a system one, in the build output as installed:
  # no search path of the build tree to look through first for each of them.
  set_target_properties(${B_NAME} PROPERTIES SKIP_BUILD_RPATH ON)
  set_target_properties(${B_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${bundle}
    OUTPUT_NAME ${B_NAME})

  set(resources ${VELMORA_SUITE_RESOURCES} ${B_RESOURCES})
  file(GLOB strings_sources CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/resources/strings/${B_STRINGS}*.ts)
  if(strings_sources)
    list(APPEND resources ${VELMORA_STRINGS_DIR}/${B_STRINGS}.qm)
  endif()

  # One stamp per bundle: the copy runs again whenever one of its resources changes.
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${B_NAME}_resources.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${bundle}/Resources
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${resources} ${bundle}/Resources
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${resources}
    COMMENT "Copying the resources of ${B_NAME}.app"
    VERBATIM)
  add_custom_target(${B_NAME}_resources DEPENDS ${stamp})
  add_dependencies(${B_NAME}_resources velmora_suite_resources velmora_strings)
  add_dependencies(${B_NAME} ${B_NAME}_resources)

  velmora_sign_bundle(TARGET ${B_NAME} BUNDLE ${bundle} DEPENDS ${stamp} ${B_PARTS})
  if(TARGET ${B_NAME}_signature)
    # The folder as signed, its modes kept (the signing step made them the released ones).
    install(DIRECTORY ${bundle}/ DESTINATION ${B_NAME}.app COMPONENT bundles
      USE_SOURCE_PERMISSIONS DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
        GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  else()
    install(TARGETS ${B_NAME} RUNTIME DESTINATION ${B_NAME}.app COMPONENT bundles)
    install(FILES ${resources} DESTINATION ${B_NAME}.app/Resources COMPONENT bundles)
  endif()
  set_property(GLOBAL APPEND PROPERTY VELMORA_BUNDLES ${B_NAME})
endfunction()
