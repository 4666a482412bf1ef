# Sourced by the build scripts: Debian's own compiler and linker flags with every hardening
# option, as CMake arguments in the array debian_flags. Given on every configure, since CMake reads
# CXXFLAGS and LDFLAGS only on the first one. Debian's flags name the folder they are built in
# (-ffile-prefix-map), which also lets the compiler cache serve a clone in another folder.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
debian_flags=(
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
)
