# The programs' texts in other languages. translations/parlo_<language>.ts are the sources, edited
# with Qt Linguist; `cmake --build <folder> --target update_translations` brings them up to date
# with the texts in src/ (lupdate). Every build turns them into .qm files (lrelease) that are built
# into the programs: nothing generated is kept in the sources.
find_package(Qt6 REQUIRED COMPONENTS LinguistTools)
file(GLOB PARLO_TS_FILES ${PROJECT_SOURCE_DIR}/translations/parlo_*.ts)
file(GLOB_RECURSE PARLO_TRANSLATED_SOURCES ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h)
set(PARLO_LUPDATE_OPTIONS -locations none -no-obsolete)

function(parlo_add_translations target)
  qt_add_translations(${target} TS_FILES ${PARLO_TS_FILES} SOURCES ${PARLO_TRANSLATED_SOURCES}
                      RESOURCE_PREFIX /translations LUPDATE_OPTIONS ${PARLO_LUPDATE_OPTIONS})
endfunction()

if(PARLO_TESTS)
  # Fails when a text the programs translate has no finished translation in a shipped language.
  add_test(NAME translations_complete
           COMMAND ${CMAKE_COMMAND} -DLUPDATE=$<TARGET_FILE:Qt6::lupdate> -DSOURCES=${PROJECT_SOURCE_DIR}/src
                   "-DTS_FILES=${PARLO_TS_FILES}" "-DOPTIONS=${PARLO_LUPDATE_OPTIONS}"
                   -DWORK=${CMAKE_BINARY_DIR}/translations-check
                   -P ${PROJECT_SOURCE_DIR}/cmake/CheckTranslations.cmake)
endif()
