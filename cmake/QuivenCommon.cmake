# One INTERFACE target carries the language level, warnings and Qt definitions every
# target of the project shares.
add_library(quiven_common INTERFACE)
add_library(Quiven::Common ALIAS quiven_common)
target_compile_features(quiven_common INTERFACE cxx_std_20)
target_compile_options(quiven_common INTERFACE -Wall -Wextra -Wpedantic -Werror
    -Wno-error=deprecated-declarations)
target_compile_definitions(quiven_common INTERFACE
    QT_NO_KEYWORDS
    QT_NO_CONTEXTLESS_CONNECT
    QT_USE_QSTRINGBUILDER
    QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_URL_CAST_FROM_STRING)

if(QUIVEN_SANITIZE STREQUAL "address")
    target_compile_options(quiven_common INTERFACE -fsanitize=address,undefined
        -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(quiven_common INTERFACE -fsanitize=address,undefined)
elseif(QUIVEN_SANITIZE STREQUAL "thread")
    target_compile_options(quiven_common INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(quiven_common INTERFACE -fsanitize=thread)
endif()

# quiven_add_test(NAME name SOURCES ... LIBS ... [GUI] [WIDGETS] [HVAPP] [TIMEOUT s] [LABELS ...]
#                 [WRAPPER command ...])
# WRAPPER runs the test binary through a command (a private session bus, say).
# One gtest executable per area. GUI tests get a QGuiApplication, WIDGETS tests a
# QApplication, HVAPP tests the toolkit's HVApplication (its key routing included), the rest a
# QCoreApplication; all run on the offscreen platform and in
# Qt's test mode for standard paths, so no test touches the user's real settings.
function(quiven_add_test)
    cmake_parse_arguments(T "GUI;WIDGETS;HVAPP" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;WRAPPER" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    if(T_HVAPP)
        set(main quiven_test_main_hvapp)
    elseif(T_WIDGETS)
        set(main quiven_test_main_widgets)
    elseif(T_GUI)
        set(main quiven_test_main_gui)
    else()
        set(main quiven_test_main_core)
    endif()
    target_link_libraries(${T_NAME} PRIVATE ${main} ${T_LIBS} GTest::gtest GTest::gmock
        quiven_common)
    add_test(NAME ${T_NAME} COMMAND ${T_WRAPPER} $<TARGET_FILE:${T_NAME}>)
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set(env "QT_QPA_PLATFORM=offscreen" "QUIVEN_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
        "QUIVEN_TEST_BUILD_DIR=${PROJECT_BINARY_DIR}")
    if(QUIVEN_SANITIZE STREQUAL "thread")
        list(APPEND env "TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1 suppressions=${PROJECT_SOURCE_DIR}/.ci/tsan.supp")
    elseif(QUIVEN_SANITIZE STREQUAL "address")
        list(APPEND env "ASAN_OPTIONS=detect_leaks=1 suppressions=${PROJECT_SOURCE_DIR}/.ci/asan.supp"
            "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/.ci/lsan.supp"
            "UBSAN_OPTIONS=print_stacktrace=1 halt_on_error=1")
    endif()
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${T_TIMEOUT}
        LABELS "${T_LABELS}")
endfunction()

# Sources of a library folder: every .cpp/.h directly in it. New files need no edit here.
function(quiven_folder_sources out dir)
    file(GLOB srcs CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
    set(${out} ${srcs} PARENT_SCOPE)
endfunction()
