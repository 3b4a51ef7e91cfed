tests/support_test_support_autogen/timestamp: \
  /work/main/tests/CMakeLists.txt \
  /work/main/tests/support/test_support.cpp \
  /work/main/tests/support/test_support.h \
  /usr/bin/cmake
