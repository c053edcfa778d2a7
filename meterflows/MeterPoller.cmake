# The meter polling of the main window (MeterPoller), a library of its own so that its tests
# need no whole main window.
add_library(vkr_meter_poller STATIC ${CMAKE_CURRENT_LIST_DIR}/MeterPoller.h
  ${CMAKE_CURRENT_LIST_DIR}/MeterPoller.cpp)
set_target_properties(vkr_meter_poller PROPERTIES AUTOMOC ON)
target_include_directories(vkr_meter_poller PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vkr_meter_poller PUBLIC vkr_meter vkr_usb vkr_platform Qt6::Core Qt6::Gui)
