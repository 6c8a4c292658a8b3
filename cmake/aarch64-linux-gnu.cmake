# Cross build for arm64 (aarch64) Linux on a Debian x86-64 machine: Debian's cross compiler, the
# arm64 libraries installed beside the x86-64 ones through multiarch (scripts/setup-arm64-deps),
# and qemu-user to run what the build makes (tests, test discovery).
#
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
#         -DTAVIMOOR_ARM64_EXTRA=$PWD/build-arm64/extra
#
# TAVIMOOR_ARM64_EXTRA: the folder scripts/setup-arm64-deps unpacks the libraries into that apt
# cannot install for two architectures at once (libisal).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TAVIMOOR_ARM64_EXTRA)

# pkg-config reads only the arm64 package files (and the extra folder's), never the x86-64 ones.
set(pc_dirs /usr/lib/aarch64-linux-gnu/pkgconfig /usr/share/pkgconfig)
if(TAVIMOOR_ARM64_EXTRA)
  list(PREPEND pc_dirs ${TAVIMOOR_ARM64_EXTRA}/usr/lib/aarch64-linux-gnu/pkgconfig)
  list(APPEND CMAKE_PREFIX_PATH ${TAVIMOOR_ARM64_EXTRA}/usr)
  # Not in the loader's search path: the programs built open the libraries there on first use
  # (ISA-L, LuaSocket's C core) through their run path.
  list(APPEND CMAKE_BUILD_RPATH ${TAVIMOOR_ARM64_EXTRA}/usr/lib/aarch64-linux-gnu)
endif()
string(REPLACE ";" ":" pc_path "${pc_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${pc_path}")
set(ENV{PKG_CONFIG_PATH} "")
