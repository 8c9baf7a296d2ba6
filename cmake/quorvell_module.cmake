include(GNUInstallDirs)

# What both the app's library and its modules build on: the logging
# categories, the catalog's rules for files and the cap on answers.
qt_add_library(quorvell-base STATIC
    src/platform/catalog/catalog_rules.cpp src/platform/catalog/catalog_rules.h
    src/platform/catalog/jpeg_completeness.cpp src/platform/catalog/jpeg_completeness.h
    src/platform/services/logging.cpp src/platform/services/logging.h
    src/platform/services/bounded_answer.cpp src/platform/services/bounded_answer.h
)
target_include_directories(quorvell-base PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(quorvell-base PUBLIC Qt6::Core Qt6::Gui Qt6::Network)

# The video reader on FFmpeg. The tools and tests link it; the app loads it
# as a module at its first video (see deferred_video_probe.h), except on
# phones, where it is built in.
qt_add_library(quorvell-ffmpeg STATIC
    src/platform/catalog/ffmpeg_video_probe.cpp src/platform/catalog/ffmpeg_video_probe.h
    src/platform/catalog/video_probe.h
)
target_link_libraries(quorvell-ffmpeg PUBLIC quorvell-base PkgConfig::FFMPEG)

# The upload chunks' sender on libcurl. The app loads it as a module at its
# first upload; the tools and tests link quorvell-curl-linked, which also
# tells the catalog to use the sender linked in.
qt_add_library(quorvell-curl STATIC
    src/platform/peertube/curl_chunk_sender.cpp src/platform/peertube/curl_chunk_sender.h
    src/platform/peertube/chunk_sender.h
)
target_link_libraries(quorvell-curl PUBLIC quorvell-base CURL::libcurl)
# The modules are made of these: code for a shared object, and nothing of
# it seen from outside but what a module exports itself.
set_target_properties(quorvell-base quorvell-ffmpeg quorvell-curl PROPERTIES
    POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

# The whole app is one static library that is also the QML module "Quorvell".
# The executable, the tools and the tests all link this same library.

qt_add_library(quorvell STATIC)

target_sources(quorvell PRIVATE
    src/app/application_settings.cpp src/app/application_settings.h
    src/app/asset_image_provider.cpp src/app/asset_image_provider.h
    src/app/dimmed_picture_provider.cpp src/app/dimmed_picture_provider.h
    src/app/enter_presses_buttons.cpp src/app/enter_presses_buttons.h
    src/app/frame_probe.cpp src/app/frame_probe.h src/app/frame_span.h
    src/app/icon_image_provider.cpp src/app/icon_image_provider.h
    src/app/instance_lock.cpp src/app/instance_lock.h
    src/app/picture_cache.cpp src/app/picture_cache.h
    src/app/single_instance.cpp src/app/single_instance.h
    src/app/startup_report.cpp src/app/startup_report.h
    src/app/window_geometry.cpp src/app/window_geometry.h
    src/app/window_geometry_store.cpp src/app/window_geometry_store.h
    src/config/color_constants.cpp src/config/color_constants.h
    src/platform/catalog/catalog_reply.cpp src/platform/catalog/catalog_reply.h
    src/platform/catalog/catalog_schema.cpp src/platform/catalog/catalog_schema.h
    src/platform/catalog/catalog_sql.cpp src/platform/catalog/catalog_sql.h
    src/platform/catalog/title_search.cpp src/platform/catalog/title_search.h
    src/platform/catalog/catalog_service.cpp src/platform/catalog/catalog_service.h
    src/platform/catalog/content_digest.cpp src/platform/catalog/content_digest.h
    src/platform/catalog/local_catalog.cpp src/platform/catalog/local_catalog.h
    src/platform/catalog/paged_list_model.cpp src/platform/catalog/paged_list_model.h
    src/platform/catalog/playlist_title_filter.cpp src/platform/catalog/playlist_title_filter.h
    src/platform/catalog/upload_job.cpp src/platform/catalog/upload_job.h
    src/platform/catalog/upload_list_model.cpp src/platform/catalog/upload_list_model.h
    src/platform/catalog/upload_queue.cpp src/platform/catalog/upload_queue.h
    src/platform/catalog/transfer_rate.cpp src/platform/catalog/transfer_rate.h
    src/platform/catalog/durable_file.cpp src/platform/catalog/durable_file.h
    src/platform/catalog/local_catalog_store.cpp src/platform/catalog/local_catalog_store.h
    src/platform/catalog/video_probe.h src/platform/catalog/video_reader_module.h
    src/platform/peertube/chunk_sender.cpp src/platform/peertube/chunk_sender.h
    src/platform/peertube/peertube_answers.cpp src/platform/peertube/peertube_answers.h
    src/platform/peertube/peertube_catalog.cpp src/platform/peertube/peertube_catalog.h
    src/platform/peertube/peertube_catalog_answers.cpp src/platform/peertube/peertube_catalog_answers.h
    src/platform/peertube/peertube_patient_sender.cpp src/platform/peertube/peertube_patient_sender.h
    src/platform/peertube/peertube_session.cpp src/platform/peertube/peertube_session.h
    src/platform/peertube/peertube_settings.cpp src/platform/peertube/peertube_settings.h
    src/platform/peertube/peertube_sign_in_provider.cpp src/platform/peertube/peertube_sign_in_provider.h
    src/platform/peertube/peertube_upload.cpp src/platform/peertube/peertube_upload.h
    src/platform/peertube/peertube_upload_journal.cpp src/platform/peertube/peertube_upload_journal.h
    src/platform/fonts/font_manifest.cpp src/platform/fonts/font_manifest.h
    src/platform/fonts/web_font_loader.cpp src/platform/fonts/web_font_loader.h
    src/platform/signin/account_rules.cpp src/platform/signin/account_rules.h
    src/platform/signin/account_store.cpp src/platform/signin/account_store.h
    src/platform/signin/local_sign_in_provider.cpp src/platform/signin/local_sign_in_provider.h
    src/platform/signin/oidc_answers.cpp src/platform/signin/oidc_answers.h
    src/platform/signin/oidc_sign_in_provider.cpp src/platform/signin/oidc_sign_in_provider.h
    src/platform/signin/password_hashing.cpp src/platform/signin/password_hashing.h
    src/platform/signin/sign_in_http.cpp src/platform/signin/sign_in_http.h
    src/platform/services/service_reply.cpp src/platform/services/service_reply.h
    src/platform/signin/sign_in_service.cpp src/platform/signin/sign_in_service.h
    src/platform/signin/sign_in_settings.cpp src/platform/signin/sign_in_settings.h
    src/platform/media/dropped_files.cpp src/platform/media/dropped_files.h
    src/platform/media/file_dialog_picker.cpp src/platform/media/file_dialog_picker.h
    src/platform/media/picker_service.cpp src/platform/media/picker_service.h
    src/platform/media/system_ui_service.cpp src/platform/media/system_ui_service.h
    src/platform/host/deferred_video_probe.cpp src/platform/host/deferred_video_probe.h
    src/platform/host/host_services.cpp src/platform/host/host_services.h
    src/platform/services/owned_continuation.h
    src/platform/services/app_modules.cpp src/platform/services/app_modules.h
    src/platform/preferences/json_file_preferences_store.cpp src/platform/preferences/json_file_preferences_store.h
    src/platform/host/platform_services.cpp src/platform/host/platform_services.h
    src/platform/preferences/preferences_store.cpp src/platform/preferences/preferences_store.h
    src/provider/auth_controller.cpp src/provider/auth_controller.h
    src/view/animation_clock.cpp src/view/animation_clock.h
    src/view/card_rows_model.cpp src/view/card_rows_model.h
    src/view/tab_selection.cpp src/view/tab_selection.h
    src/view/video_batch.cpp src/view/video_batch.h
)

set(QUORVELL_QML_SINGLETONS qml/Assets.qml qml/NoticeBoard.qml qml/Pages.qml)
set_source_files_properties(${QUORVELL_QML_SINGLETONS} PROPERTIES QT_QML_SINGLETON_TYPE TRUE)

qt_add_qml_module(quorvell
    URI Quorvell
    VERSION 1.0
    RESOURCE_PREFIX /qt/qml
    DEPENDENCIES QtQuick QtMultimedia QtQuick.Dialogs
    QML_FILES
        qml/Assets.qml
        qml/Pages.qml
        qml/NoticeBoard.qml
        qml/MyApp.qml
        qml/Navigator.qml
        qml/NavigationPage.qml
        qml/widgets/Alert.qml
        qml/widgets/BarIconButton.qml
        qml/widgets/BusyButton.qml
        qml/widgets/AppIcon.qml
        qml/widgets/ContentPicture.qml
        qml/widgets/CustomFormField.qml
        qml/widgets/DeferredRipple.qml
        qml/widgets/EmptyState.qml
        qml/widgets/FileDropArea.qml
        qml/widgets/FocusRing.qml
        qml/widgets/Form.qml
        qml/widgets/Marquee.qml
        qml/widgets/NoVideo.qml
        qml/widgets/Notice.qml
        qml/widgets/ExitDialog.qml
        qml/widgets/ItemMenu.qml
        qml/widgets/PageAppBar.qml
        qml/widgets/QuestionDialog.qml
        qml/widgets/PickerDialog.qml
        qml/widgets/PlaylistRow.qml
        qml/widgets/ProgressRing.qml
        qml/widgets/ResponsiveSizer.qml
        qml/widgets/RoundedCorners.qml
        qml/widgets/FocusedItem.qml
        qml/widgets/SelectionMark.qml
        qml/widgets/SelectionSet.qml
        qml/widgets/TextController.qml
        qml/widgets/TextLink.qml
        qml/widgets/UploadCard.qml
        qml/widgets/UploadRow.qml
        qml/widgets/UploadsButton.qml
        qml/widgets/UploadsPanel.qml
        qml/widgets/VideoCard.qml
        qml/view/CreatePlaylist.qml
        qml/view/DetailsPlaylist.qml
        qml/view/Home.qml
        qml/view/Playlist.qml
        qml/view/SelectedVideo.qml
        qml/view/SplashPage.qml
        qml/view/auth/CreateFirstAdministrator.qml
        qml/view/auth/EmailLogin.qml
        qml/view/BottomBarTab.qml
    RESOURCES
        assets/app_logo.png
        assets/card_corner.png
        assets/main_logo.png
        assets/novideo.json
)

include(cmake/poppins_fonts.cmake)
include(cmake/material_icons.cmake)

target_include_directories(quorvell PUBLIC ${CMAKE_SOURCE_DIR}/src)
# The generated type registrations include each QML_ELEMENT header by its bare name.
target_include_directories(quorvell PRIVATE
    ${CMAKE_SOURCE_DIR}/src/app ${CMAKE_SOURCE_DIR}/src/config ${CMAKE_SOURCE_DIR}/src/platform/catalog ${CMAKE_SOURCE_DIR}/src/platform/fonts ${CMAKE_SOURCE_DIR}/src/platform/media
    ${CMAKE_SOURCE_DIR}/src/platform/peertube ${CMAKE_SOURCE_DIR}/src/platform/preferences ${CMAKE_SOURCE_DIR}/src/platform/services ${CMAKE_SOURCE_DIR}/src/platform/host
    ${CMAKE_SOURCE_DIR}/src/platform/signin ${CMAKE_SOURCE_DIR}/src/provider
    ${CMAKE_SOURCE_DIR}/src/view)
target_link_libraries(quorvell PUBLIC
    Qt6::Core Qt6::Gui Qt6::Qml Qt6::Quick Qt6::QuickControls2 Qt6::Network Qt6::Svg Qt6::Concurrent
    Qt6::Multimedia Qt6::Sql OpenSSL::Crypto quorvell-base)

qt_add_library(quorvell-curl-linked OBJECT src/platform/peertube/curl_chunk_sender_linked.cpp)
target_link_libraries(quorvell-curl-linked PUBLIC quorvell-curl)

# Where the package puts the modules, relative to the programs: beside them
# on Windows, in the app's own library folder elsewhere.
if(WIN32)
    set(QUORVELL_MODULE_INSTALL_DIR ${CMAKE_INSTALL_BINDIR})
else()
    set(QUORVELL_MODULE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/quorvell-admin)
endif()
file(RELATIVE_PATH QUORVELL_MODULE_RELATIVE_DIR ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${QUORVELL_MODULE_INSTALL_DIR})
if(QUORVELL_MODULE_RELATIVE_DIR STREQUAL "")
    set(QUORVELL_MODULE_RELATIVE_DIR .)
endif()
target_compile_definitions(quorvell PRIVATE QUORVELL_MODULE_DIR="${QUORVELL_MODULE_RELATIVE_DIR}")

if(ANDROID OR IOS)
    target_link_libraries(quorvell PUBLIC quorvell-ffmpeg quorvell-curl-linked)
    target_compile_definitions(quorvell PUBLIC QUORVELL_VIDEO_READER_BUILT_IN)
    set(QUORVELL_MODULES)
else()
    qt_add_library(quorvell-video-reader MODULE src/platform/catalog/video_reader_module.cpp)
    target_link_libraries(quorvell-video-reader PRIVATE quorvell-ffmpeg)
    qt_add_library(quorvell-transfer MODULE src/platform/peertube/curl_chunk_sender_module.cpp)
    target_link_libraries(quorvell-transfer PRIVATE quorvell-curl)
    set(QUORVELL_MODULES quorvell-video-reader quorvell-transfer)
    set_target_properties(${QUORVELL_MODULES} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endif()

# The application itself: nothing but main().
qt_add_executable(quorvell-admin src/main.cpp)
target_link_libraries(quorvell-admin PRIVATE quorvell quorvellplugin)
if(QUORVELL_MODULES)
    add_dependencies(quorvell-admin ${QUORVELL_MODULES})
endif()
set_target_properties(quorvell-admin PROPERTIES WIN32_EXECUTABLE ON MACOSX_BUNDLE ON)

# Android: package name, permissions and activity come from our manifest;
# Qt's build fills in the rest (library name, version) when it makes the APK.
if(ANDROID)
    set_target_properties(quorvell-admin PROPERTIES
        QT_ANDROID_PACKAGE_SOURCE_DIR ${CMAKE_SOURCE_DIR}/packaging/android
        QT_ANDROID_MIN_SDK_VERSION 26
        QT_ANDROID_TARGET_SDK_VERSION 33
        QT_ANDROID_VERSION_NAME ${PROJECT_VERSION}
        QT_ANDROID_VERSION_CODE 1)
endif()
