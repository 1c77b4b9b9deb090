# The window's one description is src/window/Unit1.ui. The Qt window reads it through
# uic; this turns it into a table of constants, so that the Win32 window and the Qt
# window's own code take captions, places, anchors and default paths from the same
# file. Read at configure time, and again whenever the file changes.

# XML text to a C string literal's contents.
function(project1_c_text out xml)
    string(REPLACE "&lt;" "<" text "${xml}")
    string(REPLACE "&gt;" ">" text "${text}")
    string(REPLACE "&quot;" "\"" text "${text}")
    string(REPLACE "&apos;" "'" text "${text}")
    string(REPLACE "&amp;" "&" text "${text}")
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The string of a property in one widget's own part of the file, or "".
function(project1_ui_string out part property)
    set(value "")
    if(part MATCHES "<property name=\"${property}\"( stdset=\"0\")?>[ \r\n\t]*<string>([^<]*)</string>")
        project1_c_text(value "${CMAKE_MATCH_2}")
    endif()
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

function(project1_window_design ui header)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ui})
    file(RELATIVE_PATH source ${PROJECT_SOURCE_DIR} ${ui})
    file(READ ${ui} content)
    string(REGEX MATCHALL "<widget class=\"[A-Za-z0-9_]+\" name=\"[A-Za-z0-9_]+\">|</widget>"
        tags "${content}")
    set(entries "")
    set(form "")
    set(depth 0)
    set(parents "")
    set(search_from 0)
    foreach(tag IN LISTS tags)
        if(tag STREQUAL "</widget>")
            math(EXPR depth "${depth} - 1")
            list(POP_BACK parents)
            string(SUBSTRING "${content}" ${search_from} -1 rest)
            string(FIND "${rest}" "</widget>" at)
            math(EXPR search_from "${search_from} + ${at} + 9")
            continue()
        endif()
        string(REGEX REPLACE ".* name=\"([A-Za-z0-9_]+)\">" "\\1" name "${tag}")
        string(SUBSTRING "${content}" ${search_from} -1 rest)
        string(FIND "${rest}" "${tag}" at)
        math(EXPR start "${search_from} + ${at} + 1")
        set(search_from ${start})
        # The widget's own properties come before its first child or its end.
        string(SUBSTRING "${content}" ${start} -1 part)
        string(REGEX REPLACE "<(widget |/widget>).*" "" part "${part}")
        if(NOT part MATCHES "<property name=\"geometry\">[ \r\n\t]*<rect>[ \r\n\t]*<x>([0-9]+)</x>[ \r\n\t]*<y>([0-9]+)</y>[ \r\n\t]*<width>([0-9]+)</width>[ \r\n\t]*<height>([0-9]+)</height>")
            message(FATAL_ERROR "${ui}: ${name} has no geometry")
        endif()
        set(place "${CMAKE_MATCH_1}, ${CMAKE_MATCH_2}, ${CMAKE_MATCH_3}, ${CMAKE_MATCH_4}")
        if(depth EQUAL 0)
            project1_ui_string(title "${part}" windowTitle)
            set(form "inline constexpr Widget kForm{\"${name}\", \"\", ${place}, \"${title}\", \"\", Anchors::LeftTop};\n")
        else()
            list(GET parents -1 parent)
            if(depth EQUAL 1)
                set(parent "")
            endif()
            project1_ui_string(text "${part}" text)
            project1_ui_string(tip "${part}" toolTip)
            project1_ui_string(anchors "${part}" Anchors)
            if(anchors STREQUAL "")
                set(anchors LeftTop)
            elseif(NOT anchors MATCHES "^(LeftTopRight|TopRight|Bottom)$")
                message(FATAL_ERROR "${ui}: ${name} has Anchors ${anchors}, not LeftTopRight, "
                    "TopRight or Bottom")
            endif()
            string(APPEND entries
                "    {\"${name}\", \"${parent}\", ${place}, \"${text}\", \"${tip}\", Anchors::${anchors}},\n")
        endif()
        list(APPEND parents ${name})
        math(EXPR depth "${depth} + 1")
    endforeach()
    if(form STREQUAL "")
        message(FATAL_ERROR "${ui}: no top-level widget")
    endif()
    set(text "// Made by cmake/window_design.cmake from ${source}: edit that file, not this one.
#pragma once

#include <string_view>

namespace window_design {

// The sides a widget keeps its distance to as the window is resized.
enum class Anchors { LeftTop, LeftTopRight, TopRight, Bottom };

struct Widget {
    const char* name;
    // The widget it sits in; \"\" for the window itself.
    const char* parent;
    int x, y, width, height;
    const char* text;
    const char* toolTip;
    Anchors anchors;
};

// The window: its place on the screen, its client size and its caption.
${form}
// Its widgets, in the file's order, which is the order of creation, stacking and tabs.
inline constexpr Widget kWidgets[] = {
${entries}};

// The widget of that name; a name that the file does not hold fails the build.
consteval const Widget& widget(std::string_view name) {
    for (const Widget& w : kWidgets) {
        if (name == w.name) {
            return w;
        }
    }
    throw \"no such widget in the window's description\";
}

}  // namespace window_design
")
    file(CONFIGURE OUTPUT ${header} CONTENT "${text}" @ONLY)
endfunction()
