# zuv_share_precompiled_header(CARRIER DIRECTORY)
# Precompiles the Qt Core, QCoro and standard headers once, in the target CARRIER, and has every
# C++ target defined under DIRECTORY reuse it. GCC takes a precompiled header only when every
# macro defined while making it is defined alike where it is used, so the carrier links Qt Core
# and QCoro alone, whose definitions every suite shares; headers that read the definitions that
# differ between targets (Qt Test's, those of the Gui and Quick modules) stay out of it.
function(zuv_share_precompiled_header carrier directory)
    set(anchor ${CMAKE_CURRENT_BINARY_DIR}/${carrier}.cpp)
    file(CONFIGURE OUTPUT ${anchor} CONTENT "// Compiled only to carry the shared precompiled header.\n")
    add_library(${carrier} OBJECT ${anchor})
    target_link_libraries(${carrier} PRIVATE Qt6::Core QCoro6::Core)
    zuv_apply_compile_options(${carrier})
    target_precompile_headers(${carrier} PRIVATE
        <algorithm> <atomic> <chrono> <functional> <memory> <mutex> <optional> <thread>
        <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QJsonArray> <QJsonDocument>
        <QJsonObject> <QList> <QObject> <QPointer> <QProcess> <QString> <QStringList>
        <QTemporaryDir> <QTimeZone> <QTimer> <QUuid> <QCoroTask>)

    zuv_targets_under(${directory} targets)
    foreach(target IN LISTS targets)
        if(target STREQUAL carrier)
            continue()
        endif()
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$")
            continue()
        endif()
        zuv_can_share_precompiled_header(${target} shares)
        if(shares)
            target_precompile_headers(${target} REUSE_FROM ${carrier})
        endif()
    endforeach()
endfunction()

# Every target defined in DIRECTORY and the directories below it.
function(zuv_targets_under directory result)
    get_property(found DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        zuv_targets_under(${subdirectory} below)
        list(APPEND found ${below})
    endforeach()
    set(${result} ${found} PARENT_SCOPE)
endfunction()

# A target with C sources would need a C header of its own, one built without the project's
# warnings compiles under other language settings, and a library found through pkg-config may
# define macros of its own on the command line (PipeWire's _REENTRANT) under which the system
# headers read otherwise: those few go without.
function(zuv_can_share_precompiled_header target result)
    set(${result} FALSE PARENT_SCOPE)
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.c$")
    get_target_property(options ${target} COMPILE_OPTIONS)
    if(sources OR NOT "-Wpedantic" IN_LIST options)
        return()
    endif()
    get_target_property(libraries ${target} LINK_LIBRARIES)
    if(libraries MATCHES "PkgConfig::")
        return()
    endif()
    set(${result} TRUE PARENT_SCOPE)
endfunction()
