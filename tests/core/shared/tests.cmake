# SPDX-License-Identifier: GPL-3.0-or-later
# The shared core: settings store, row colours under a palette, text catalogs, WAV player.
corvale_test(test_settings_store core/shared/SettingsStoreTest.cpp core/shared/PaletteColoursTest.cpp
             core/shared/RowColourResolverTest.cpp)
corvale_test(test_text_catalogs core/shared/TextCatalogsTest.cpp core/shared/JsonWriterTest.cpp
             core/shared/ByteUnitsTest.cpp)
corvale_test(test_wave_player core/shared/WavePlayerTest.cpp)
# An ALSA output that plays in real time, which the player's tests load through a private configuration.
find_package(ALSA REQUIRED)
add_library(corvale_rt_pcm MODULE fakes/RealtimePcm.cpp)
target_compile_definitions(corvale_rt_pcm PRIVATE PIC)
target_link_libraries(corvale_rt_pcm PRIVATE corvale_options ALSA::ALSA)
add_dependencies(test_wave_player corvale_rt_pcm)
# ALSA's pulse plugin, where it is installed, for a sound server that has stopped answering.
get_filename_component(alsa_lib_dir "${ALSA_LIBRARY}" DIRECTORY)
find_file(CORVALE_PULSE_PCM libasound_module_pcm_pulse.so PATHS "${alsa_lib_dir}/alsa-lib" NO_DEFAULT_PATH)
if(NOT CORVALE_PULSE_PCM)
  set(CORVALE_PULSE_PCM "")
endif()
target_compile_definitions(test_wave_player PRIVATE CORVALE_RT_PCM="$<TARGET_FILE:corvale_rt_pcm>"
                                                    CORVALE_PULSE_PCM="${CORVALE_PULSE_PCM}")
