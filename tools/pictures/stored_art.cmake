# Turning the art sources beside a program into the stored forms at build time. Each function
# adds one generated .cpp to a library; the build fails, naming the piece, when it does not
# come out at its size or breaks its rules.

# velmora_picture(LIB NAME SOURCE f.pic FORM crunched|rows BYTES n ROWS a-b
#                 [TRAILING_ROW_CODES n] [FREE cols:rows ...] INCLUDE header)
function(velmora_picture lib name)
  cmake_parse_arguments(ARG "" "SOURCE;FORM;BYTES;ROWS;TRAILING_ROW_CODES;INCLUDE" "FREE" ${ARGN})
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_SOURCE})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  file(RELATIVE_PATH label ${PROJECT_SOURCE_DIR} ${source})
  set(extra)
  foreach(area ${ARG_FREE})
    list(APPEND extra --free ${area})
  endforeach()
  if(ARG_TRAILING_ROW_CODES)
    list(APPEND extra --trailing-row-codes ${ARG_TRAILING_ROW_CODES})
  endif()
  add_custom_command(OUTPUT ${out}
    COMMAND picture_compiler --name ${name} --source ${source} --label ${label}
            --form ${ARG_FORM} --bytes ${ARG_BYTES} --rows ${ARG_ROWS} ${extra}
            --include ${ARG_INCLUDE} --output ${out}
    DEPENDS picture_compiler ${source}
    COMMENT "Picture ${name} from ${label}"
    VERBATIM)
  target_sources(${lib} PRIVATE ${out})
endfunction()

# velmora_banner(LIB NAME SOURCE f.txt LENGTHS a,b,... [ALLOW c,d] INCLUDE header)
function(velmora_banner lib name)
  cmake_parse_arguments(ARG "" "SOURCE;LENGTHS;ALLOW;INCLUDE" "" ${ARGN})
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_SOURCE})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  file(RELATIVE_PATH label ${PROJECT_SOURCE_DIR} ${source})
  set(extra)
  if(ARG_ALLOW)
    list(APPEND extra --allow ${ARG_ALLOW})
  endif()
  add_custom_command(OUTPUT ${out}
    COMMAND banner_compiler --name ${name} --source ${source} --label ${label}
            --lengths ${ARG_LENGTHS} ${extra} --include ${ARG_INCLUDE} --output ${out}
    DEPENDS banner_compiler ${source}
    COMMENT "Banner ${name} from ${label}"
    VERBATIM)
  target_sources(${lib} PRIVATE ${out})
endfunction()

# velmora_song(LIB NAME SOURCE f.song|f.hsc PATTERNS n INCLUDE header)
function(velmora_song lib name)
  cmake_parse_arguments(ARG "" "SOURCE;PATTERNS;INCLUDE" "" ${ARGN})
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_SOURCE})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  file(RELATIVE_PATH label ${PROJECT_SOURCE_DIR} ${source})
  add_custom_command(OUTPUT ${out}
    COMMAND song_compiler --name ${name} --source ${source} --label ${label}
            --patterns ${ARG_PATTERNS} --include ${ARG_INCLUDE} --output ${out}
    DEPENDS song_compiler ${source}
    COMMENT "Song ${name} from ${label}"
    VERBATIM)
  target_sources(${lib} PRIVATE ${out})
endfunction()
