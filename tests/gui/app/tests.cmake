# SPDX-License-Identifier: GPL-3.0-or-later
# The frame, its commands, toolbar, view bar and tray; the program's window started.
corvale_test(test_main_frame gui/app/MainFrameTest.cpp gui/app/MainFrameSystemViewTest.cpp
             gui/app/MainFrameLoggingTest.cpp gui/app/OptionsSheetTest.cpp gui/app/DesktopLinksTest.cpp
             gui/app/HelpWindowTest.cpp gui/app/ToolbarFontTest.cpp
             gui/widgets/QtTestApp.cpp LIBS corvale_gui Qt6::Test)
# The Options sheet's Test plays on a private ALSA device; the alarm sound is the bundled one.
add_dependencies(test_main_frame corvale_rt_pcm beep_wav)
target_compile_definitions(test_main_frame PRIVATE CORVALE_RT_PCM="$<TARGET_FILE:corvale_rt_pcm>")
# In a directory of its own with the bundled alarm sound beside it, as the program has it.
corvale_test(test_alarm_sound_status gui/app/AlarmSoundStatusTest.cpp gui/widgets/QtTestApp.cpp LIBS corvale_gui Qt6::Test)
set_target_properties(test_alarm_sound_status PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/alarm)
add_dependencies(test_alarm_sound_status beep_wav)
add_custom_command(TARGET test_alarm_sound_status POST_BUILD
                   COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/beep.wav $<TARGET_FILE_DIR:test_alarm_sound_status>)
corvale_test(test_qt_keys gui/app/QtKeysTest.cpp gui/app/QtTranslationsTest.cpp gui/app/WindowTextsTest.cpp
             gui/widgets/QtTestApp.cpp LIBS corvale_gui Qt6::Test)
corvale_test(test_close_signal gui/app/CloseSignalTest.cpp)
add_dependencies(test_close_signal corvale)
corvale_test(test_window_start gui/app/WindowStartTest.cpp gui/app/ChildProcess.cpp)
add_dependencies(test_window_start corvale)
corvale_test(test_tray_area gui/app/TrayAreaTest.cpp gui/app/ChildProcess.cpp gui/app/XServer.cpp
             LIBS corvale_gui Qt6::Test)
# The program under a dark desktop theme with a larger font on a real X server; its picture is kept.
corvale_test(test_theme_screens gui/app/ThemeScreensTest.cpp gui/app/ChildProcess.cpp gui/app/XServer.cpp
             LIBS Qt6::Gui)
add_dependencies(test_theme_screens corvale corvale_window)
target_compile_definitions(test_theme_screens PRIVATE CORVALE_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
# Copies the program and its window module, so both must be built first.
corvale_test(test_elevated_start gui/app/ElevatedStartTest.cpp)
add_dependencies(test_elevated_start corvale corvale_window)
# The program ended while its alarm sound is on a device that blocks, stalls or is missing.
corvale_test(test_shutdown gui/app/ShutdownTest.cpp gui/app/ChildProcess.cpp)
add_dependencies(test_shutdown corvale corvale_window corvale_rt_pcm)
target_compile_definitions(test_shutdown PRIVATE CORVALE_RT_PCM="$<TARGET_FILE:corvale_rt_pcm>"
                                                 CORVALE_PULSE_PCM="${CORVALE_PULSE_PCM}")
# The window with a hive it cannot use: it starts, tells once, never waits without a bound.
corvale_test(test_settings_faults gui/app/SettingsFaultsTest.cpp gui/widgets/QtTestApp.cpp LIBS corvale_gui Qt6::Test)
# The statistics view reached through the frame's commands, toolbar, view bar and menus.
corvale_test(test_frame_statistics gui/app/StatisticsFrameTest.cpp gui/widgets/QtTestApp.cpp LIBS corvale_gui Qt6::Test)
# Alarms as desktop notifications, against a private session bus with a fake notification service.
corvale_test(test_desktop_notifier gui/app/DesktopNotifierTest.cpp gui/widgets/QtTestApp.cpp
             LIBS corvale_gui Qt6::Test Qt6::DBus)
