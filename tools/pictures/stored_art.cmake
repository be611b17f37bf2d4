# Turning the art sources beside a program into the stored forms at build time. Each function
# adds one generated .cpp to a library; the build fails, naming the piece, when it does not
# come out at its size or breaks its rules.

# The step the three share: TOOL turns SOURCE into NAME.cpp of LIB with the given options.
function(velmora_stored_art lib name tool what source)
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/${source})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  file(RELATIVE_PATH label ${PROJECT_SOURCE_DIR} ${source})
  add_custom_command(OUTPUT ${out}
    COMMAND ${tool} --name ${name} --source ${source} --label ${label} ${ARGN} --output ${out}
    DEPENDS ${tool} ${source}
    COMMENT "${what} ${name} from ${label}"
    VERBATIM)
  target_sources(${lib} PRIVATE ${out})
endfunction()

# Every stored picture back out as NAME.ans and NAME.bin in art-export/, for art editors.
if(NOT TARGET export-art)
  add_custom_target(export-art COMMENT "Stored pictures as .ans and .bin in art-export/")
endif()

# velmora_picture(LIB NAME SOURCE f.pic|f.ans|f.bin|f.xb FORM crunched|rows BYTES n ROWS a-b
#                 [TRAILING_ROW_CODES n] [FREE cols:rows ...] INCLUDE header)
function(velmora_picture lib name)
  cmake_parse_arguments(ARG "" "SOURCE;FORM;BYTES;ROWS;TRAILING_ROW_CODES;INCLUDE" "FREE" ${ARGN})
  set(extra)
  foreach(area ${ARG_FREE})
    list(APPEND extra --free ${area})
  endforeach()
  if(ARG_TRAILING_ROW_CODES)
    list(APPEND extra --trailing-row-codes ${ARG_TRAILING_ROW_CODES})
  endif()
  velmora_stored_art(${lib} ${name} picture_compiler Picture ${ARG_SOURCE}
    --form ${ARG_FORM} --bytes ${ARG_BYTES} --rows ${ARG_ROWS} ${extra} --include ${ARG_INCLUDE})

  set(source ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_SOURCE})
  set(out ${CMAKE_BINARY_DIR}/art-export/${name})
  add_custom_target(export-${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/art-export
    COMMAND picture_convert ${source} ${out}.ans --title ${name}
    COMMAND picture_convert ${source} ${out}.bin
    DEPENDS picture_convert ${source}
    VERBATIM)
  add_dependencies(export-art export-${name})
endfunction()

# velmora_banner(LIB NAME SOURCE f.txt LENGTHS a,b,... [ALLOW c,d] INCLUDE header)
function(velmora_banner lib name)
  cmake_parse_arguments(ARG "" "SOURCE;LENGTHS;ALLOW;INCLUDE" "" ${ARGN})
  set(extra)
  if(ARG_ALLOW)
    list(APPEND extra --allow ${ARG_ALLOW})
  endif()
  velmora_stored_art(${lib} ${name} banner_compiler Banner ${ARG_SOURCE}
    --lengths ${ARG_LENGTHS} ${extra} --include ${ARG_INCLUDE})
endfunction()

# velmora_song(LIB NAME SOURCE f.song|f.hsc PATTERNS n INCLUDE header)
function(velmora_song lib name)
  cmake_parse_arguments(ARG "" "SOURCE;PATTERNS;INCLUDE" "" ${ARGN})
  velmora_stored_art(${lib} ${name} song_compiler Song ${ARG_SOURCE}
    --patterns ${ARG_PATTERNS} --include ${ARG_INCLUDE})
endfunction()
