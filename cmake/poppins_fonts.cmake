# The Poppins typeface from the pinned npm package (installed by scripts/setup):
# embeds the 18 TTF files and their licence in the app, and generates the
# manifest of expected lengths and SHA-256 digests that the font loader checks
# downloads and cached copies against.

set(POPPINS_PACKAGE_VERSION 0.4.1) # keep in step with third_party/package.json
set(POPPINS_DIR ${QUORVELL_THIRD_PARTY_DIR}/@expo-google-fonts/poppins)
option(QUORVELL_EMBED_FONTS "Ship the Poppins files inside the app" ON)

if(NOT EXISTS ${POPPINS_DIR}/400Regular/Poppins_400Regular.ttf)
    message(FATAL_ERROR "The Poppins package is missing; run scripts/setup first.")
endif()

set(poppins_weight_names Thin ExtraLight Light Regular Medium SemiBold Bold ExtraBold Black)
set(manifest_entries "")
set(font_files "")
set(weight 100)
foreach(weight_name IN LISTS poppins_weight_names)
    foreach(italic IN ITEMS false true)
        set(folder "${weight}${weight_name}")
        if(italic)
            string(APPEND folder "_Italic")
        endif()
        set(file_name "Poppins_${folder}.ttf")
        set(path "${POPPINS_DIR}/${folder}/${file_name}")
        file(SIZE ${path} size)
        file(SHA256 ${path} digest)
        string(APPEND manifest_entries
            "    {{${weight}, ${italic}}, u\"${folder}/${file_name}\"_qs, ${size}, \"${digest}\"},\n")
        set_source_files_properties(${path} PROPERTIES QT_RESOURCE_ALIAS ${file_name})
        list(APPEND font_files ${path})
    endforeach()
    math(EXPR weight "${weight} + 100")
endforeach()

set(POPPINS_MANIFEST_ENTRIES "${manifest_entries}")
set(POPPINS_DOWNLOAD_BASE
    "https://cdn.jsdelivr.net/npm/@expo-google-fonts/poppins@${POPPINS_PACKAGE_VERSION}/")
configure_file(${CMAKE_SOURCE_DIR}/src/platform/fonts/poppins_manifest.cpp.in
    ${CMAKE_BINARY_DIR}/generated/poppins_manifest.cpp @ONLY)
target_sources(quorvell PRIVATE ${CMAKE_BINARY_DIR}/generated/poppins_manifest.cpp)

set(POPPINS_LICENCE ${POPPINS_DIR}/LICENSE_FONT)
set_source_files_properties(${POPPINS_LICENCE} PROPERTIES QT_RESOURCE_ALIAS OFL.txt)
if(QUORVELL_EMBED_FONTS)
    # Uncompressed, so the loader hands the bytes to the font engine in place.
    qt_add_resources(quorvell poppins_fonts PREFIX /qt/qml/Quorvell/assets/fonts
        OPTIONS -no-compress
        FILES ${font_files} ${POPPINS_LICENCE})
else()
    qt_add_resources(quorvell poppins_licence PREFIX /qt/qml/Quorvell/assets/fonts
        FILES ${POPPINS_LICENCE})
endif()
