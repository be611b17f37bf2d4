# Small helpers shared by every folder's CMakeLists.txt.

# velmora_test(NAME SOURCES a_test.cpp ... LIBS lib ...): one GoogleTest binary per library.
function(velmora_test name)
  if(NOT VELMORA_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# velmora_fuzzer(NAME SOURCE f.cpp LIBS lib ... [SEEDS dir]): a libFuzzer target, built only with
# VELMORA_FUZZ. The files of SEEDS start its corpus: they are copied to seeds/NAME in the build,
# which the fuzz run reads besides the corpus it grows.
function(velmora_fuzzer name)
  if(NOT VELMORA_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "SEEDS" "SOURCES;LIBS" ${ARGN})
  if(ARG_SEEDS)
    file(REMOVE_RECURSE ${CMAKE_BINARY_DIR}/seeds/${name})
    file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_SEEDS}/ DESTINATION ${CMAKE_BINARY_DIR}/seeds/${name})
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  set_property(GLOBAL APPEND PROPERTY VELMORA_FUZZERS ${name})
endfunction()

# velmora_benchmark(NAME SOURCES b.cpp LIBS lib ...): a Google Benchmark binary or a figure printer.
function(velmora_benchmark name)
  if(NOT VELMORA_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# velmora_headers(TARGET): the headers of TARGET's folder, and of no other folder, to TARGET and
# to whatever links it, still named from the top ("toolkit/screen.h"). Each folder gets an
# include root of its own in the build, holding one symbolic link back to the folder, so a file
# can include only the folders its target links; scripts/layers holds which links may be.
function(velmora_headers target)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "." root_name ${folder})
  set(root ${CMAKE_BINARY_DIR}/headers/${root_name})
  if(NOT IS_SYMLINK ${root}/${folder})
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# velmora_web_program(TARGET NAME SOURCES f.cpp ... LIBS lib ...): a program on the web page,
# NAME.js and NAME.wasm, on the page's machine (web_platform), which web/ puts on the site. Asyncify
# keeps a program's stack while the page runs between its waits; the library code it can never
# be waiting in (strings, allocation, the exception runtime, the key queue, painting) is left
# uninstrumented. emmalloc is the small allocator: a form allocates little, and rarely.
function(velmora_web_program target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} web_platform)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name} SUFFIX .js)
  set(never_waiting
    std::__2::basic_string* std::__2::allocator* std::__2::__split_buffer* std::__2::to_string*
    std::*error* std::terminate* __cxa* __cxxabiv1* __dynamic_cast* velmora::KeyQueue::*
    velmora::WebMachine::TakeKeys* velmora::WebMachine::Present*)
  string(REPLACE ";" "," never_waiting "${never_waiting}")
  target_link_options(${target} PRIVATE
    -fexceptions -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 "-sASYNCIFY_REMOVE=[${never_waiting}]"
    -sALLOW_MEMORY_GROWTH=1 -sMALLOC=emmalloc -sENVIRONMENT=web -sTEXTDECODER=2
    -sSUPPORT_LONGJMP=0 -sFILESYSTEM=0 -sEXIT_RUNTIME=0
    -sINCOMING_MODULE_JS_API=[print,printErr,onRuntimeInitialized,locateFile]
    -sEXPORTED_RUNTIME_METHODS=[])
endfunction()
