# The meter polling of the main window (MeterPoller), a library of its own so that its tests
# need no whole main window.
add_library(vkr_meter_poller STATIC ${CMAKE_CURRENT_LIST_DIR}/MeterPoller.h
  ${CMAKE_CURRENT_LIST_DIR}/MeterPoller.cpp)
set_target_properties(vkr_meter_poller PROPERTIES AUTOMOC ON)
target_include_directories(vkr_meter_poller PUBLIC ${PROJECT_SOURCE_DIR})
# The quit's polling control, and the sleep watcher on the system bus.
target_link_libraries(vkr_meter_poller PUBLIC vkr_meter vkr_usb vkr_platform vkr_windowbase
  vkr_platform_dbus Qt6::Core Qt6::Gui)
