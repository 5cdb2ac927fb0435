# Disk images read in place (src/platform/images): the sector sources, the FAT volume and
# the preservation formats read through libdsk (Debian libdsk4-dev), which the platform links.
find_path(LIBDSK_INCLUDE_DIR libdsk.h)
find_library(LIBDSK_LIBRARY dsk)
if(NOT LIBDSK_INCLUDE_DIR OR NOT LIBDSK_LIBRARY)
  message(FATAL_ERROR "libdsk is missing: install it (Debian: apt-get install libdsk4-dev), or point LIBDSK_INCLUDE_DIR and LIBDSK_LIBRARY at it.")
endif()
add_library(libdsk::libdsk UNKNOWN IMPORTED)
set_target_properties(libdsk::libdsk PROPERTIES
  IMPORTED_LOCATION ${LIBDSK_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${LIBDSK_INCLUDE_DIR})

# The folder's sources, unless the source list of the library has them already.
file(GLOB vlm_image_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/images/*.cpp)
get_target_property(vlm_listed vlm SOURCES)
list(REMOVE_ITEM vlm_image_sources ${vlm_listed})
target_sources(vlm PRIVATE ${vlm_image_sources})
target_link_libraries(vlm PUBLIC libdsk::libdsk)

# Their unit tests, one binary, unless the tests' own list builds them already.
if(VLM_TESTS AND NOT TARGET test_platform_images)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  file(GLOB vlm_image_tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/platform/images/*.cpp)
  if(vlm_image_tests)
    add_executable(test_platform_images ${vlm_image_tests})
    target_link_libraries(test_platform_images PRIVATE vlm GTest::gtest GTest::gtest_main)
    target_include_directories(test_platform_images PRIVATE ${CMAKE_SOURCE_DIR}/tests/unit)
    target_compile_definitions(test_platform_images PRIVATE
      VLM_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VLM_BINARY_DIR="${CMAKE_BINARY_DIR}")
    gtest_discover_tests(test_platform_images DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endif()
endif()
