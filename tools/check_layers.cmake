# The layer rules of the source tree, checked on every build (cmake -P):
#   editor  (core mainloop edit midi display library libscreen panel): the
#           editor, as the PC program had it, and its library screen;
#           reaches the PC only through pc/pc.h (and pc/midi_wire.h, the
#           facts of the MIDI wire its messages are made of)
#   pc      (pc): the emulated PC and the interfaces it needs of the
#           outside; includes nothing outside pc/
#   bank    (bank): bank and patch files, pure code; the PC's headers and
#           the message facts of midi/messages.h
#   sim     (sim): the simulated synthesizer; the PC's headers, the bank's
#           slot names and the message facts of midi/messages.h
#   host    (host/...): the real world behind the PC's interfaces (window,
#           MIDI, printer, console, audio, preferences); the PC, the
#           voice and itself, never the simulator (the programs open it)
#   patchlib (patchlib): the patch library on SQLite; the PC's headers, the
#           bank layer, midi/messages.h, the switch bits of core/state.h and
#           the parameters' names and values of core/parameters.h
#   commands (commands): capture, restore ... on the host; the PC, the
#           editor's listing, the bank, the patch library, the simulator,
#           the voice and the host
#   app     (app/...): the entry points; any of the above
#   voice   (voice): the simulated synthesizer's sound; includes nothing
#           outside voice/ (no host, no window, no MIDI port)
#   test    (tests/... bench): anything
# No production file includes test code, no two folders include each other,
# directly or round about, and no two files of a folder do. Every .cpp of a
# library, program or the test runner is listed in CMakeLists.txt.
#
# The program tonewright (its own sources and the patch library's commands it
# runs, listed in -DFRONT) includes nothing of the window, MIDI, sound or
# printer back ends, of the simulator, or of the commands it leaves to
# tonewright-devices: of the host only the console and the preferences.
#
# -DSOURCE_DIR=... the tree; -DLISTED=file with the listed sources, one a
# line; -DFRONT=file with tonewright's own; -DSTAMP=file written when all is
# well.

cmake_minimum_required(VERSION 3.20)

set(roots core mainloop edit midi display library libscreen panel pc host voice bank sim patchlib commands app tests bench)

# The folders of each layer, first match wins; any other folder is "other".
set(layer_names editor host pc voice sim bank patchlib commands app test)
set(layer_folders
  "^(core|mainloop|edit|midi|display|library|libscreen|panel)(/|$)"
  "^host(/|$)"
  "^pc$"
  "^voice(/|$)"
  "^sim(/|$)"
  "^bank(/|$)"
  "^patchlib(/|$)"
  "^commands(/|$)"
  "^app(/|$)"
  "^(tests|bench)(/|$)")

function(layer_of dir out)
  foreach(layer folders IN ZIP_LISTS layer_names layer_folders)
    if(dir MATCHES "${folders}")
      set(${out} ${layer} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} other PARENT_SCOPE)
endfunction()

# Why `from` (a layer) may not include `path` in layer `to`; "" when it may.
function(refusal from to path out)
  set(why "")
  if(from STREQUAL "test" OR from STREQUAL to)
  elseif(to STREQUAL "test")
    set(why "production code includes no test code")
  elseif(from STREQUAL "editor")
    if(NOT (path STREQUAL "pc/pc.h" OR path STREQUAL "pc/midi_wire.h"))
      set(why "editor code reaches the PC only through pc/pc.h (and the wire's facts, pc/midi_wire.h)")
    endif()
  elseif(from STREQUAL "pc")
    set(why "the emulated PC includes nothing outside pc/")
  elseif(from STREQUAL "voice")
    set(why "the voice includes nothing outside voice/")
  elseif(from STREQUAL "bank")
    if(NOT (to STREQUAL "pc" OR path STREQUAL "midi/messages.h"))
      set(why "the bank layer includes only the PC's headers and midi/messages.h")
    endif()
  elseif(from STREQUAL "sim")
    if(NOT (to STREQUAL "pc" OR path STREQUAL "midi/messages.h" OR path STREQUAL "bank/slot.h"))
      set(why "the simulator includes only the PC's headers, bank/slot.h and midi/messages.h")
    endif()
  elseif(from STREQUAL "patchlib")
    if(NOT (to STREQUAL "pc" OR to STREQUAL "bank" OR path STREQUAL "midi/messages.h"
            OR path STREQUAL "core/state.h" OR path STREQUAL "core/parameters.h"))
      set(why "the patch library includes only the PC's headers, the bank layer, midi/messages.h, core/state.h and core/parameters.h")
    endif()
  elseif(from STREQUAL "commands")
    if(to STREQUAL "app" OR to STREQUAL "other")
      set(why "the commands include the PC, the editor, the bank, the patch library, the simulator, the voice and the host")
    endif()
  elseif(from STREQUAL "host")
    if(NOT (to STREQUAL "pc" OR to STREQUAL "voice"))
      set(why "the host includes only the PC, the voice and itself (the programs open the simulator)")
    endif()
  elseif(from STREQUAL "app")
  else()
    set(why "a file outside the layers")
  endif()
  set(${out} "${why}" PARENT_SCOPE)
endfunction()

set(globs "")
foreach(r ${roots})
  list(APPEND globs ${SOURCE_DIR}/${r}/*.h ${SOURCE_DIR}/${r}/*.cpp ${SOURCE_DIR}/${r}/*.cc)
endforeach()
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${globs})
list(FILTER files EXCLUDE REGEX "/corpus/")

set(front "")
if(FRONT)
  file(STRINGS ${FRONT} front)
endif()

# Why tonewright's file may not include `path`; "" when it may.
function(front_refusal path out)
  set(why "")
  if(path MATCHES "^host/" AND NOT (path MATCHES "^host/console/" OR path STREQUAL "host/preferences.h"))
    set(why "tonewright uses of the host only the console and the preferences (the rest is tonewright-devices')")
  elseif(path MATCHES "^sim/")
    set(why "tonewright leaves the simulator to tonewright-devices")
  elseif(path MATCHES "^commands/.*\\.h$" AND NOT path STREQUAL "commands/commands.h")
    string(REGEX REPLACE "\\.h$" ".cpp" unit "${path}")
    if(EXISTS ${SOURCE_DIR}/${unit} AND NOT unit IN_LIST front)
      set(why "${unit} is tonewright-devices' (TW_COMMANDS_SOURCES), not tonewright's")
    endif()
  endif()
  set(${out} "${why}" PARENT_SCOPE)
endfunction()

set(problems "")
foreach(f ${files})
  string(REGEX REPLACE "\\.h$" ".cpp" f_unit "${f}")
  get_filename_component(from_dir ${f} DIRECTORY)
  layer_of(${from_dir} from)
  file(STRINGS ${SOURCE_DIR}/${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" path "${line}")
    get_filename_component(to_dir ${path} DIRECTORY)
    if(to_dir STREQUAL "" OR NOT EXISTS ${SOURCE_DIR}/${path})
      continue() # a header beside the file, or not one of ours
    endif()
    layer_of(${to_dir} to)
    refusal(${from} ${to} ${path} why)
    if(NOT why AND f_unit IN_LIST front)
      front_refusal(${path} why)
    endif()
    if(why)
      list(APPEND problems "${f} includes ${path}: ${why}")
    endif()
    # Two graphs: between folders, and between the files of one folder (a
    # device header that includes the machine that includes it).
    if(to_dir STREQUAL from_dir)
      set(graph file from_node ${f} to_node ${path})
    else()
      set(graph folder from_node ${from_dir} to_node ${to_dir})
    endif()
    list(GET graph 0 g)
    list(GET graph 2 a)
    list(GET graph 4 b)
    string(MAKE_C_IDENTIFIER "${a}" key)
    list(APPEND ${g}_edges_${key} ${b})
    list(REMOVE_DUPLICATES ${g}_edges_${key})
    list(APPEND ${g}_nodes ${a} ${b})
    string(MAKE_C_IDENTIFIER "${a}_${b}" edge)
    set(${g}_via_${edge} "${f} -> ${path}")
  endforeach()
endforeach()

# Node `to`, reached from `from` of graph `g` along the includes `before`
# (with its ", "), queued; report_cycles's own variables.
macro(reach from to before)
  string(MAKE_C_IDENTIFIER "${to}" to_key)
  string(MAKE_C_IDENTIFIER "${from}_${to}" to_edge)
  set(path_${to_key} "${before}${${g}_via_${to_edge}}")
  list(APPEND queue ${to})
  list(APPEND reached ${to})
endmacro()

# A node of graph `g` that reaches itself along the includes.
# path_<node> holds the includes that lead there from `start`.
function(report_cycles g what)
  set(found "")
  set(nodes ${${g}_nodes})
  if(nodes)
    list(REMOVE_DUPLICATES nodes)
  endif()
  foreach(start ${nodes})
    string(MAKE_C_IDENTIFIER "${start}" skey)
    set(queue "")
    set(reached "")
    foreach(d ${${g}_edges_${skey}})
      reach(${start} ${d} "")
    endforeach()
    while(queue)
      list(POP_FRONT queue d)
      string(MAKE_C_IDENTIFIER "${d}" dkey)
      if(d STREQUAL start)
        list(APPEND found "${what} include each other round about ${start}: ${path_${dkey}}")
        break()
      endif()
      foreach(n ${${g}_edges_${dkey}})
        if(NOT n IN_LIST reached)
          reach(${d} ${n} "${path_${dkey}}, ")
        endif()
      endforeach()
    endwhile()
  endforeach()
  set(problems ${problems} ${found} PARENT_SCOPE)
endfunction()
report_cycles(folder folders)
report_cycles(file "files of one folder")

# Every source of a library, program or the test runner is in CMakeLists.txt
# (fuzzers and benches are one program a file, found by their folder).
if(LISTED)
  file(STRINGS ${LISTED} listed)
  foreach(f ${files})
    if(f MATCHES "\\.cpp$" AND NOT f MATCHES "^bench/" AND NOT f IN_LIST listed)
      list(APPEND problems "${f} is in no target: list it in CMakeLists.txt")
    endif()
  endforeach()
endif()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "layer rules broken (tools/check_layers.cmake):\n  ${text}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
