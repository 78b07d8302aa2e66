# What `cmake --install` puts into the prefix: the programs a user runs, the engine and framework
# libraries, and the style files, pictures, translations and manual, all in the one folder the
# programs look in (the program's own folder with its Resources folder below it). The programs
# find the libraries beside themselves; no test, benchmark, build tool or fixture is installed.
set(TONALYST_INSTALL_DIR bin CACHE STRING "Folder of the prefix that receives the programs, libraries and resources")
set(program_folder ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
install(TARGETS tonalyst-batch RUNTIME DESTINATION ${TONALYST_INSTALL_DIR})
install(TARGETS vmProfiler LIBRARY DESTINATION ${TONALYST_INSTALL_DIR})
# The chart renderer's bitmap font looks for its glyph image beside the programs.
install(FILES ${program_folder}/ASCII-Table-8859-1.tif DESTINATION ${TONALYST_INSTALL_DIR})
if(TONALYST_BUILD_APP)
  install(TARGETS tonalyst RUNTIME DESTINATION ${TONALYST_INSTALL_DIR})
  install(TARGETS VelmFramework LIBRARY DESTINATION ${TONALYST_INSTALL_DIR})
  install(FILES ${program_folder}/style.xml ${program_folder}/app_logo.png DESTINATION ${TONALYST_INSTALL_DIR})
  file(GLOB install_pictures CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/Resources/*.png)
  install(FILES ${program_folder}/Resources/style.xml ${install_pictures}
                ${program_folder}/Resources/tonalyst_en.qm ${program_folder}/Resources/tonalyst_de.qm
                ${program_folder}/Resources/qt_de.qm "${program_folder}/Resources/manual Velmora Tonalyst.pdf"
          DESTINATION ${TONALYST_INSTALL_DIR}/Resources)
  install(FILES ${CMAKE_SOURCE_DIR}/libVelmFramework/pictures/background.png
                ${program_folder}/Resources/libVelmFramework/VelmFramework_en.qm
                ${program_folder}/Resources/libVelmFramework/VelmFramework_de.qm
          DESTINATION ${TONALYST_INSTALL_DIR}/Resources/libVelmFramework)
endif()
