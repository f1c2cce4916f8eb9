# Window shell: window-free parts.
corvale_test(test_app_options app/AppOptionsTest.cpp)
corvale_test(test_shortcut_table app/ShortcutTableTest.cpp)
corvale_test(test_menu_resources app/MenuResourcesTest.cpp)
corvale_test(test_blink_state app/BlinkStateTest.cpp)
corvale_test(test_instance_lock app/InstanceLockTest.cpp)
corvale_test(test_settings_store app/SettingsStoreTest.cpp)
corvale_test(test_command_line app/CommandLineTest.cpp)
corvale_test(test_command_line_netns app/CommandLineNetnsTest.cpp netns/SsTable.cpp LIBS corvale_netns)
add_dependencies(test_command_line_netns corvale)
corvale_test(test_help_topics app/HelpTopicsTest.cpp)
# Window shell: the frame, its commands, toolbar, view bar and tray; the program's window started.
if(TARGET corvale_gui)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
  corvale_test(test_main_frame app/MainFrameTest.cpp ui/QtTestApp.cpp LIBS corvale_gui Qt6::Test)
  # In a directory of its own with the bundled alarm sound beside it, as the program has it.
  corvale_test(test_alarm_sound_status app/AlarmSoundStatusTest.cpp ui/QtTestApp.cpp LIBS corvale_gui Qt6::Test)
  set_target_properties(test_alarm_sound_status PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/alarm)
  add_dependencies(test_alarm_sound_status beep_wav)
  add_custom_command(TARGET test_alarm_sound_status POST_BUILD
                     COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/beep.wav $<TARGET_FILE_DIR:test_alarm_sound_status>)
  corvale_test(test_qt_keys app/QtKeysTest.cpp ui/QtTestApp.cpp LIBS corvale_gui Qt6::Test)
  corvale_test(test_close_signal app/CloseSignalTest.cpp)
  add_dependencies(test_close_signal corvale)
  corvale_test(test_window_start app/WindowStartTest.cpp app/ChildProcess.cpp)
  add_dependencies(test_window_start corvale)
  corvale_test(test_tray_area app/TrayAreaTest.cpp app/ChildProcess.cpp app/XServer.cpp
               LIBS corvale_gui Qt6::Test)
endif()
