# CMake generated Testfile for 
# Source directory: /work/main/tests
# Build directory: /work/main/build/tests
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
add_test([=[core.test_app_fonts]=] "/work/main/build/tests/core_test_app_fonts")
set_tests_properties([=[core.test_app_fonts]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT "300" _BACKTRACE_TRIPLES "/work/main/tests/CMakeLists.txt;18;add_test;/work/main/tests/CMakeLists.txt;0;")
add_test([=[core.test_number_text]=] "/work/main/build/tests/core_test_number_text")
set_tests_properties([=[core.test_number_text]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT "300" _BACKTRACE_TRIPLES "/work/main/tests/CMakeLists.txt;18;add_test;/work/main/tests/CMakeLists.txt;0;")
add_test([=[core.test_records]=] "/work/main/build/tests/core_test_records")
set_tests_properties([=[core.test_records]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT "300" _BACKTRACE_TRIPLES "/work/main/tests/CMakeLists.txt;18;add_test;/work/main/tests/CMakeLists.txt;0;")
add_test([=[engine.test_identity_lookup]=] "/work/main/build/tests/engine_test_identity_lookup")
set_tests_properties([=[engine.test_identity_lookup]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT "300" _BACKTRACE_TRIPLES "/work/main/tests/CMakeLists.txt;18;add_test;/work/main/tests/CMakeLists.txt;0;")
add_test([=[engine.test_speed_test_client]=] "/work/main/build/tests/engine_test_speed_test_client")
set_tests_properties([=[engine.test_speed_test_client]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT "300" _BACKTRACE_TRIPLES "/work/main/tests/CMakeLists.txt;18;add_test;/work/main/tests/CMakeLists.txt;0;")
add_test([=[identity.test_identity_parsing]=] "/work/main/build/tests/identity_test_identity_parsing")
set_tests_properties([=[identity.test_identity_parsing]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT "300" _BACKTRACE_TRIPLES "/work/main/tests/CMakeLists.txt;18;add_test;/work/main/tests/CMakeLists.txt;0;")
add_test([=[integration.test_client_refserver]=] "/work/main/build/tests/integration_test_client_refserver")
set_tests_properties([=[integration.test_client_refserver]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VYN_REFSERVER=/work/main/build/refserver/ports.json" FIXTURES_REQUIRED "refserver" TIMEOUT "300" _BACKTRACE_TRIPLES "/work/main/tests/CMakeLists.txt;18;add_test;/work/main/tests/CMakeLists.txt;0;")
add_test([=[profiles.test_mode_catalogue]=] "/work/main/build/tests/profiles_test_mode_catalogue")
set_tests_properties([=[profiles.test_mode_catalogue]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT "300" _BACKTRACE_TRIPLES "/work/main/tests/CMakeLists.txt;18;add_test;/work/main/tests/CMakeLists.txt;0;")
add_test([=[refserver.start]=] "/work/main/tools/refserver/refserver.py" "start" "/work/main/build/refserver")
set_tests_properties([=[refserver.start]=] PROPERTIES  FIXTURES_SETUP "refserver" _BACKTRACE_TRIPLES "/work/main/tests/CMakeLists.txt;27;add_test;/work/main/tests/CMakeLists.txt;0;")
add_test([=[refserver.stop]=] "/work/main/tools/refserver/refserver.py" "stop" "/work/main/build/refserver")
set_tests_properties([=[refserver.stop]=] PROPERTIES  FIXTURES_CLEANUP "refserver" _BACKTRACE_TRIPLES "/work/main/tests/CMakeLists.txt;28;add_test;/work/main/tests/CMakeLists.txt;0;")
