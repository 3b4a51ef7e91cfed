tests/vyn_test_support_autogen/timestamp: \
  /work/main/tests/CMakeLists.txt \
  /work/main/tests/support/support.cpp \
  /work/main/tests/support/support.h \
  /usr/bin/cmake
