# The shared core: settings store, text catalogs, WAV player.
corvale_test(test_settings_store core/shared/SettingsStoreTest.cpp)
corvale_test(test_text_catalogs core/shared/TextCatalogsTest.cpp)
corvale_test(test_wave_player core/shared/WavePlayerTest.cpp)
# An ALSA output that plays in real time, which the player's tests load through a private configuration.
find_package(ALSA REQUIRED)
add_library(corvale_rt_pcm MODULE fakes/RealtimePcm.cpp)
target_compile_definitions(corvale_rt_pcm PRIVATE PIC)
target_link_libraries(corvale_rt_pcm PRIVATE corvale_options ALSA::ALSA)
add_dependencies(test_wave_player corvale_rt_pcm)
target_compile_definitions(test_wave_player PRIVATE CORVALE_RT_PCM="$<TARGET_FILE:corvale_rt_pcm>")
