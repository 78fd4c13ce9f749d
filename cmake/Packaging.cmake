# The Debian package (cpack -G DEB in the build folder): everything the install rules put under
# the prefix, /usr in the package. Its dependencies are those dpkg-shlibdeps finds for the
# program and Ortelio, plus the packages the program loads at run time without linking them.
set(CPACK_PACKAGE_NAME pallarix)
set(CPACK_PACKAGE_VENDOR "The Pallarix developers")
set(CPACK_PACKAGE_CONTACT "The Pallarix developers <developers@pallarix.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "document camera and camera-based book scanning")
set(CPACK_PACKAGE_DESCRIPTION
    "Pallarix shows the live picture of a document camera to draw on, captures\n\
pages with document edging, perspective correction and book-page flattening,\n\
and keeps them in a store with batch tools and PDF, TIFF and OFD export.\n\
It includes Ortelio, its image processing library.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://pallarix.org/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Ortelio's shlibs file, so that dpkg-shlibdeps resolves the program's use of it; the dynamic
# linker's cache is refreshed by dpkg's ldconfig trigger, so the maintainer scripts do nothing.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(debian ${PROJECT_SOURCE_DIR}/resources/debian)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${debian}/triggers ${debian}/postinst ${debian}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Loaded at run time: Qt's image plugins (TIFF, WebP), the fonts the layouts are measured with,
# text recognition's language data.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt5-image-formats-plugins, libqt5multimedia5-plugins, fonts-liberation2, fonts-wqy-microhei, tesseract-ocr-eng")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "tesseract-ocr-chi-sim, tesseract-ocr-chi-tra, tesseract-ocr-osd")

# The package's documents: licence notes, its change log and the manual page, the last two
# compressed as Debian's tools do (gzip -9n).
foreach(source ${debian}/changelog ${PROJECT_SOURCE_DIR}/resources/pallarix.1)
    get_filename_component(name ${source} NAME)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    execute_process(COMMAND gzip -9nc ${source} OUTPUT_FILE ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz
                    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/resources/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pallarix)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/pallarix.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
include(CPack)
