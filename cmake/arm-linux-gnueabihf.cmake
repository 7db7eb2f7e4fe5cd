# Cross-builds for 32-bit ARM Linux with Debian's g++-arm-linux-gnueabihf.
set(FIGURES_TRIPLE arm-linux-gnueabihf)
set(FIGURES_PROCESSOR arm)
set(FIGURES_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux_cross.cmake)
