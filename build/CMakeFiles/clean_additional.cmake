# Additional clean files
cmake_minimum_required(VERSION 3.16)

if("${CONFIG}" STREQUAL "" OR "${CONFIG}" STREQUAL "RelWithDebInfo")
  file(REMOVE_RECURSE
  "CMakeFiles/vyn-speed-test_autogen.dir/AutogenUsed.txt"
  "CMakeFiles/vyn-speed-test_autogen.dir/ParseCache.txt"
  "CMakeFiles/vyn_autogen.dir/AutogenUsed.txt"
  "CMakeFiles/vyn_autogen.dir/ParseCache.txt"
  "CMakeFiles/vyn_resources_1_autogen.dir/AutogenUsed.txt"
  "CMakeFiles/vyn_resources_1_autogen.dir/ParseCache.txt"
  "tests/CMakeFiles/core_test_app_fonts_autogen.dir/AutogenUsed.txt"
  "tests/CMakeFiles/core_test_app_fonts_autogen.dir/ParseCache.txt"
  "tests/CMakeFiles/core_test_number_text_autogen.dir/AutogenUsed.txt"
  "tests/CMakeFiles/core_test_number_text_autogen.dir/ParseCache.txt"
  "tests/CMakeFiles/core_test_records_autogen.dir/AutogenUsed.txt"
  "tests/CMakeFiles/core_test_records_autogen.dir/ParseCache.txt"
  "tests/CMakeFiles/engine_test_speed_test_client_autogen.dir/AutogenUsed.txt"
  "tests/CMakeFiles/engine_test_speed_test_client_autogen.dir/ParseCache.txt"
  "tests/CMakeFiles/profiles_test_mode_catalogue_autogen.dir/AutogenUsed.txt"
  "tests/CMakeFiles/profiles_test_mode_catalogue_autogen.dir/ParseCache.txt"
  "tests/CMakeFiles/vyn_test_support_autogen.dir/AutogenUsed.txt"
  "tests/CMakeFiles/vyn_test_support_autogen.dir/ParseCache.txt"
  "tests/core_test_app_fonts_autogen"
  "tests/core_test_number_text_autogen"
  "tests/core_test_records_autogen"
  "tests/engine_test_speed_test_client_autogen"
  "tests/profiles_test_mode_catalogue_autogen"
  "tests/vyn_test_support_autogen"
  "vyn-speed-test_autogen"
  "vyn_autogen"
  "vyn_resources_1_autogen"
  )
endif()
