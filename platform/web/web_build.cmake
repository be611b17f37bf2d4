# The web page: the toolkit and both programs built with emscripten, a small music module for
# the page's audio worklet, and the page's static files, all into VELMORA_SITE_DIR. Included by
# the top-level CMakeLists.txt when the compiler is emscripten; scripts/web drives it.
#
# The steps that run at build time (the art compilers, the font table) are this machine's own
# programs from a native build (VELMORA_HOST_TOOLS). The OPL2 emulator's source comes from
# Debian's adplug source package (VELMORA_OPL2_SOURCE, fetched by scripts/web).
set(VELMORA_HOST_TOOLS "" CACHE PATH "The native build's folder, with the build-time tools")
set(VELMORA_OPL2_SOURCE "" CACHE PATH "The folder holding adplug/fmopl.c and adplug/emuopl.cpp")
set(VELMORA_SITE_DIR ${CMAKE_BINARY_DIR}/../site CACHE PATH "Where the page is put together")
foreach(setting VELMORA_HOST_TOOLS VELMORA_OPL2_SOURCE)
  if(NOT IS_DIRECTORY "${${setting}}")
    message(FATAL_ERROR "${setting} must name a folder (scripts/web sets it)")
  endif()
endforeach()

set(VELMORA_TESTS OFF)
set(VELMORA_BENCHMARKS OFF)
enable_language(C)
include(cmake/velmora.cmake)
include(cmake/contact_address.cmake)

# The core ends a program by throwing ProgramExit.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# The native tools, run as they are.
set(CMAKE_CROSSCOMPILING_EMULATOR env)
foreach(tool tools/picture_compiler tools/banner_compiler tools/song_compiler tools/vga_font_table)
  get_filename_component(name ${tool} NAME)
  add_executable(${name} IMPORTED)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION ${VELMORA_HOST_TOOLS}/${tool}
                                           CROSSCOMPILING_EMULATOR env)
endforeach()

# The music kit's interface, as the programs include it (music/ itself is not built here).
add_library(music_kit INTERFACE)
target_include_directories(music_kit INTERFACE ${PROJECT_SOURCE_DIR})
add_subdirectory(toolkit)
add_subdirectory(platform/host)
add_subdirectory(platform/pc_keys)
add_subdirectory(platform/pixels)
add_subdirectory(joinform)
add_subdirectory(orderform)

# The font table from the same font file, by the same loader, as the window reads it.
set(VELMORA_VGA_FONT "/usr/share/fonts/pc/Px_IBM_VGA9.ttf" CACHE FILEPATH
  "The VGA 9x16 font the page's table is made from (Debian's fonts-pc)")
set(font_table ${CMAKE_BINARY_DIR}/generated/built_in_vga_font.cpp)
add_custom_command(OUTPUT ${font_table}
  COMMAND vga_font_table ${VELMORA_VGA_FONT} ${font_table}
  DEPENDS vga_font_table
  COMMENT "Making the page's VGA font table"
  VERBATIM)
add_library(built_in_vga_font STATIC ${font_table})
target_include_directories(built_in_vga_font PUBLIC ${PROJECT_SOURCE_DIR})

# The player and the emulator, without exceptions: the worklet's module has no JavaScript
# around it to throw through.
add_library(web_opl2 STATIC
  ${VELMORA_OPL2_SOURCE}/adplug/fmopl.c
  ${VELMORA_OPL2_SOURCE}/adplug/emuopl.cpp
  music/hsc_player.cpp
  music/hsc_song.cpp
  music/opl2_emulator.cpp
  music/song_renderer.cpp
)
target_include_directories(web_opl2 PUBLIC ${PROJECT_SOURCE_DIR})
target_include_directories(web_opl2 SYSTEM PRIVATE ${VELMORA_OPL2_SOURCE})
target_compile_options(web_opl2 PRIVATE -fno-exceptions)
set_source_files_properties(${VELMORA_OPL2_SOURCE}/adplug/fmopl.c
  ${VELMORA_OPL2_SOURCE}/adplug/emuopl.cpp PROPERTIES COMPILE_OPTIONS -w)

add_library(web_platform STATIC
  platform/web/web_host.cpp
  platform/web/web_keys.cpp
  platform/web/web_machine.cpp
  platform/web/web_music_kit.cpp
  platform/web/web_session.cpp
)
target_include_directories(web_platform PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(web_platform PUBLIC toolkit pixels built_in_vga_font pc_keys)
# IdlePlayerInfo without the rest of the player.
target_sources(web_platform PRIVATE music/hsc_player.cpp music/hsc_song.cpp)

# Asyncify keeps a program's stack while the page runs between its waits.
set(web_program_flags
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web
  -sEXIT_RUNTIME=0 -sINCOMING_MODULE_JS_API=[print,printErr,onRuntimeInitialized,locateFile]
  -sEXPORTED_RUNTIME_METHODS=[])
add_executable(joinform_web platform/web/joinform_main.cpp)
target_link_libraries(joinform_web PRIVATE joinform_core web_platform)
add_executable(orderform_web platform/web/orderform_main.cpp)
target_link_libraries(orderform_web PRIVATE orderform_core cpu_probe web_platform)
foreach(program joinform orderform)
  set_target_properties(${program}_web PROPERTIES OUTPUT_NAME ${program} SUFFIX .js)
  target_link_options(${program}_web PRIVATE ${web_program_flags})
endforeach()

# The worklet's module: plain WebAssembly with its few system imports, no JavaScript.
add_executable(music_worklet platform/web/music_worklet.cpp)
target_link_libraries(music_worklet PRIVATE web_opl2)
target_compile_options(music_worklet PRIVATE -fno-exceptions)
set_target_properties(music_worklet PROPERTIES SUFFIX .wasm)
target_link_options(music_worklet PRIVATE -fno-exceptions -sSTANDALONE_WASM --no-entry
  -sALLOW_MEMORY_GROWTH=1)

# hsc2wav for node, to compare its songs with the native program's byte for byte.
add_executable(hsc2wav_node tools/hsc2wav/hsc2wav.cpp)
target_link_libraries(hsc2wav_node PRIVATE web_opl2)
target_compile_options(hsc2wav_node PRIVATE -fno-exceptions)
set_target_properties(hsc2wav_node PROPERTIES SUFFIX .js)
target_link_options(hsc2wav_node PRIVATE -fno-exceptions -sNODERAWFS=1 -sENVIRONMENT=node
  -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)

# The page: its static files and the built modules, side by side.
file(GLOB page_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web/*)
# The chooser shows each program's first screen, as the gallery drew it.
list(APPEND page_files ${PROJECT_SOURCE_DIR}/docs/gallery/joinform-opening.png
  ${PROJECT_SOURCE_DIR}/docs/gallery/orderform-menu.png)
set(site_files)
foreach(file ${page_files})
  get_filename_component(name ${file} NAME)
  list(APPEND site_files ${VELMORA_SITE_DIR}/${name})
  add_custom_command(OUTPUT ${VELMORA_SITE_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VELMORA_SITE_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy ${file} ${VELMORA_SITE_DIR}/${name}
    DEPENDS ${file} VERBATIM)
endforeach()
add_custom_target(web_site ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VELMORA_SITE_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:joinform_web>
    $<TARGET_FILE_DIR:joinform_web>/joinform.wasm $<TARGET_FILE:orderform_web>
    $<TARGET_FILE_DIR:orderform_web>/orderform.wasm $<TARGET_FILE:music_worklet>
    ${VELMORA_SITE_DIR}
  DEPENDS ${site_files} joinform_web orderform_web music_worklet hsc2wav_node
  COMMENT "The page in ${VELMORA_SITE_DIR}"
  VERBATIM)
