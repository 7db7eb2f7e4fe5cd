# Cross-builds for big-endian 64-bit s390x Linux with Debian's g++-s390x-linux-gnu.
set(FIGURES_TRIPLE s390x-linux-gnu)
set(FIGURES_PROCESSOR s390x)
set(FIGURES_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux_cross.cmake)
