# Compiler settings shared by every target of ours (third-party code such as
# googletest is built without them).

if(TTX_SANITIZE AND NOT WIN32)
  add_compile_options(-fsanitize=${TTX_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${TTX_SANITIZE})
endif()

if(WIN32)
  # Windows 7 API level; Unicode throughout.
  add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 UNICODE _UNICODE STRSAFE_NO_DEPRECATE)
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
    add_link_options(-Wl,--enable-stdcall-fixup)
  endif()
endif()

# ttx_warnings(target): our warning level; clean is the rule.
function(ttx_warnings target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Wshadow>
    $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra>)
  if(TTX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# ttx_class_script(LIST DIR FILE CLSID PROGID DISPLAY LIBID THREADING): the
# registry script of one class with its ProgIDs and type library, generated
# into DIR/FILE from one template and appended to the list variable LIST.
function(ttx_class_script list dir file clsid progid display libid threading)
  set(CLSID ${clsid})
  set(PROGID ${progid})
  set(DISPLAY ${display})
  set(LIBID ${libid})
  set(THREADING ${threading})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/ClassScript.rgs.in ${dir}/${file} @ONLY)
  set(${list} ${${list}} ${dir}/${file} PARENT_SCOPE)
endfunction()
