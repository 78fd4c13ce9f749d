# Finds QZXing (Debian: libqzxing-dev), which ships no pkg-config or CMake package file.
#
# Defines QZXing_FOUND and the imported target QZXing::QZXing, whose include folder is the one
# that holds QZXing.h, so that the headers are included by their plain names.
find_path(QZXing_INCLUDE_DIR QZXing.h PATH_SUFFIXES qzxing)
find_library(QZXing_LIBRARY qzxing)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(QZXing REQUIRED_VARS QZXing_LIBRARY QZXing_INCLUDE_DIR)
mark_as_advanced(QZXing_INCLUDE_DIR QZXing_LIBRARY)

if(QZXing_FOUND AND NOT TARGET QZXing::QZXing)
    add_library(QZXing::QZXing UNKNOWN IMPORTED)
    set_target_properties(QZXing::QZXing PROPERTIES
        IMPORTED_LOCATION ${QZXing_LIBRARY}
        INTERFACE_INCLUDE_DIRECTORIES ${QZXing_INCLUDE_DIR})
endif()
