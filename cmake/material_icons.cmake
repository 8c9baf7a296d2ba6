# The Material icons the screens use, from the pinned npm package
# @material-design-icons/svg (Apache License 2.0), embedded as SVG files.

set(MATERIAL_ICONS_DIR ${QUORVELL_THIRD_PARTY_DIR}/@material-design-icons/svg)
set(MATERIAL_ICONS_FILLED
    add arrow_back arrow_back_ios_new check_circle close delete edit more_vert search email error fullscreen fullscreen_exit home image
    lock person pin play_arrow playlist_add playlist_play refresh upload visibility visibility_off)
# playlist_play is also outlined so the tab bar never asks for a missing glyph
# while its icon's name and style change one after the other.
set(MATERIAL_ICONS_OUTLINED home playlist_add playlist_play)

if(NOT EXISTS ${MATERIAL_ICONS_DIR}/filled/home.svg)
    message(FATAL_ERROR "The Material icons package is missing; run scripts/setup first.")
endif()

set(icon_files "")
foreach(style IN ITEMS filled outlined)
    string(TOUPPER ${style} style_upper)
    foreach(name IN LISTS MATERIAL_ICONS_${style_upper})
        set(path ${MATERIAL_ICONS_DIR}/${style}/${name}.svg)
        set_source_files_properties(${path} PROPERTIES QT_RESOURCE_ALIAS ${style}/${name}.svg)
        list(APPEND icon_files ${path})
    endforeach()
endforeach()
set_source_files_properties(${MATERIAL_ICONS_DIR}/LICENSE PROPERTIES QT_RESOURCE_ALIAS LICENSE.txt)
qt_add_resources(quorvell material_icons PREFIX /qt/qml/Quorvell/assets/icons
    FILES ${icon_files} ${MATERIAL_ICONS_DIR}/LICENSE)
