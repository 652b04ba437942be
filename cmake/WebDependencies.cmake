# The web build's libraries: built by scripts/web-deps.sh from Debian's source
# packages into a cache folder, named by the file it writes (passed as
# VESK_WEB_DEPS_FILE). The imported targets carry the names the desktop build
# finds through pkg-config and CMake packages, so src/CMakeLists.txt is one
# table for both.
if(NOT VESK_WEB_DEPS_FILE OR NOT EXISTS "${VESK_WEB_DEPS_FILE}")
  message(FATAL_ERROR "VESK_WEB_DEPS_FILE is not set: configure the web build with scripts/build-web.sh")
endif()
include("${VESK_WEB_DEPS_FILE}")

# vesk_web_dep(TARGET DIR INCLUDE_SUBDIR LIB...) : a static library of the cache.
function(vesk_web_dep target dir include_subdir)
  set(libs)
  foreach(lib ${ARGN})
    list(APPEND libs "${dir}/lib/${lib}")
  endforeach()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${dir}/include${include_subdir}"
    INTERFACE_LINK_LIBRARIES "${libs}")
endfunction()

add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)  # the main-thread build: no threads
vesk_web_dep(nlohmann_json::nlohmann_json "${VESK_WEB_DEP_headers}" "")
vesk_web_dep(glm::glm "${VESK_WEB_DEP_headers}" "")
vesk_web_dep(PkgConfig::STB "${VESK_WEB_DEP_headers}" "" libstb.a)
set(STB_FOUND TRUE)
vesk_web_dep(ZLIB::ZLIB "${VESK_WEB_DEP_zlib}" "" libz.a)
vesk_web_dep(PkgConfig::SPNG "${VESK_WEB_DEP_libspng}" "" libspng.a)
set_property(TARGET PkgConfig::SPNG APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS SPNG_STATIC)
vesk_web_dep(PkgConfig::TURBOJPEG "${VESK_WEB_DEP_libjpeg_turbo}" "" libturbojpeg.a)
vesk_web_dep(PNG::PNG "${VESK_WEB_DEP_libpng}" "" libpng16.a)
vesk_web_dep(PkgConfig::FREETYPE "${VESK_WEB_DEP_freetype}" "/freetype2" libfreetype.a)
target_link_libraries(PkgConfig::FREETYPE INTERFACE PNG::PNG ZLIB::ZLIB)
vesk_web_dep(PkgConfig::HARFBUZZ "${VESK_WEB_DEP_harfbuzz}" "/harfbuzz" libharfbuzz.a)
target_link_libraries(PkgConfig::HARFBUZZ INTERFACE PkgConfig::FREETYPE)
vesk_web_dep(PkgConfig::FRIBIDI "${VESK_WEB_DEP_fribidi}" "/fribidi" libfribidi.a)
set_property(TARGET PkgConfig::FRIBIDI APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS FRIBIDI_LIB_STATIC)
vesk_web_dep(PkgConfig::RE2 "${VESK_WEB_DEP_re2}" "" libre2.a)
vesk_web_dep(GeographicLib::GeographicLib "${VESK_WEB_DEP_geographiclib}" "" libGeographicLib.a)
vesk_web_dep(simdjson::simdjson "${VESK_WEB_DEP_simdjson}" "" libsimdjson.a)
vesk_web_dep(PkgConfig::LIBXML2 "${VESK_WEB_DEP_libxml2}" "/libxml2" libxml2.a)

set(VESK_BUILD_DESKTOP OFF)
