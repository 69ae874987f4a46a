# Run by CPack on the package's files before it packs them: what the Debian
# package holds differently from a plain `cmake --install`.
# - The fonts become links to the same files of Debian's fonts-dejavu-core
#   (which the package depends on), as Debian keeps one copy of a font; their
#   copyright is in the package's own copyright file and in that package's.
# - The programs lose their .comment section (compiler versions), as
#   Debian's own packaging strips it.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
# Each package's files sit in a folder of their component (game/usr/...).
file(GLOB fonts "${root}/*/*/share/wobble-zoo/fonts/DejaVuSans*.ttf")
if(NOT fonts)
  message(FATAL_ERROR "deb-files: no fonts under ${root}")
endif()
foreach(font ${fonts})
  get_filename_component(name ${font} NAME)
  get_filename_component(dir ${font} DIRECTORY)
  if(NOT EXISTS /usr/share/fonts/truetype/dejavu/${name})
    message(FATAL_ERROR "deb-files: /usr/share/fonts/truetype/dejavu/${name} is not installed")
  endif()
  # <root>/usr/share/wobble-zoo/fonts -> <root>/usr/share/fonts/truetype/dejavu, relative.
  get_filename_component(share ${dir}/../.. ABSOLUTE)
  file(RELATIVE_PATH target ${dir} ${share}/fonts/truetype/dejavu/${name})
  file(REMOVE ${font})
  file(CREATE_LINK ${target} ${font} SYMBOLIC)
  file(REMOVE ${dir}/COPYRIGHT)
endforeach()

file(GLOB programs "${root}/*/*/games/wobble" "${root}/*/*/bin/wobble-server")
foreach(program ${programs})
  execute_process(COMMAND objcopy --remove-section=.comment ${program} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "deb-files: objcopy could not tidy ${program}")
  endif()
endforeach()
