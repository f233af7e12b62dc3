# Every launch mode as the shell starts it: the `tarvik` program on fixture projects, with a
# throwaway home and XDG folders, the offscreen platform at scale 1 and no hardware. Each case
# checks the exit status, the printed lines and the sizes of the pictures (no pixel goldens).
find_package(Qt6 REQUIRED COMPONENTS Gui)
add_executable(tarvik_png_size "${CMAKE_CURRENT_LIST_DIR}/PngSize.cpp")
target_link_libraries(tarvik_png_size PRIVATE Qt6::Gui)

set(tarvik_launch_dir "${CMAKE_CURRENT_LIST_DIR}")
set(tarvik_launch_data "${CMAKE_CURRENT_SOURCE_DIR}/data")

# tarvik_launch_case(NAME [checks...] -- program arguments...)
function(tarvik_launch_case name)
    add_test(NAME "launch_${name}"
             COMMAND Python3::Interpreter "${tarvik_launch_dir}/run_launch_mode.py"
                     --tarvik $<TARGET_FILE:tarvik> --png-size $<TARGET_FILE:tarvik_png_size>
                     --data "${tarvik_launch_data}" ${ARGN})
    set_tests_properties("launch_${name}" PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=1;LANG=C.UTF-8")
endfunction()

set(board "{data}/simulation/board.qvn")
set(page "{data}/canvas/render-page.qvn")

tarvik_launch_case(print_appearance --settings "${tarvik_launch_dir}/dark-settings.json"
    --stdout "${tarvik_launch_dir}/appearance.txt" --only-files 0
    -- -TarvikPrintAppearance -TarvikRenderBoard ${board} "{out}/board.png")

tarvik_launch_case(render_page --png "{out}/page.png=\\d+x\\d+" --stdout-empty --stderr-lines 0
    -- -TarvikRenderPNG ${page} "{out}/page.png" x)
tarvik_launch_case(render_page_unreadable --status 1 --stderr-lines 1 --only-files 0
    --stderr-contains "cannot load {out}/missing.qvn"
    -- -TarvikRenderPNG "{out}/missing.qvn" "{out}/page.png")
# A mode's flag without its operands names them and opens no window.
tarvik_launch_case(render_page_without_output --status 2 --stdout-empty --stderr-lines 1
    --stderr-contains "Použití: tarvik -TarvikRenderPNG projekt výstup.png [průchody]"
    --only-files 0 -- -TarvikRenderPNG ${page})
# The page render wins over the drive check: the check prints no verdict.
tarvik_launch_case(render_page_before_drive_check --stdout-empty --png "{out}/page.png=\\d+x\\d+"
    -- -TarvikTestLogoDrive -TarvikRenderPNG ${page} "{out}/page.png")

tarvik_launch_case(render_board --png "{out}/board.png=4400x840" --stdout-empty --only-files 1
    -- -TarvikRenderBoard ${board} "{out}/board.png")
tarvik_launch_case(render_board_microbit --png "{out}/board.png=3200x680"
    -- -TarvikRenderBoard "{data}/simulation/microbit.qvn" "{out}/board.png")
tarvik_launch_case(render_board_zarizez --png "{out}/board.png=(?!4400x840)\\d+x\\d+"
    -- -TarvikRenderBoard "{data}/simulation/zarizez.qvn" "{out}/board.png")
tarvik_launch_case(render_board_no_folder --status 1 --stderr-lines 1 --only-files 0
    --stderr-contains "cannot write {out}/none/board.png"
    -- -TarvikRenderBoard ${board} "{out}/none/board.png")
# Only the first mode in the order runs; a flag without its operands is passed over.
tarvik_launch_case(render_board_before_scope --png "{out}/board.png=4400x840" --only-files 1
    -- -TarvikRenderScope ${board} "{out}/scope.png" -TarvikRenderBoard ${board}
       "{out}/board.png")
tarvik_launch_case(render_scope_after_bare_board_flag --png "{out}/scope.png=2000x660"
    --only-files 1 -- -TarvikRenderScope ${board} "{out}/scope.png" -TarvikRenderBoard)

tarvik_launch_case(render_scope --png "{out}/scope.png=2000x660" --stdout-empty
    -- -TarvikRenderScope ${board} "{out}/scope.png")
tarvik_launch_case(render_ai_panel --png "{out}/ai.png=340x700" --only-files 1 --stdout-empty
    -- -TarvikRenderAIPanel "{out}/ai.png")
tarvik_launch_case(render_ai_panel_with_board --png "{out}/ai.png=340x700"
    --png "{out}/ai.png.board.png=1300x360" --only-files 2
    -- -TarvikRenderAIPanel "{out}/ai.png" ${board})
tarvik_launch_case(render_ai_panel_unreadable_project --status 1 --stderr-lines 1
    --png "{out}/ai.png=340x700" --only-files 1
    -- -TarvikRenderAIPanel "{out}/ai.png" "{out}/missing.qvn")

tarvik_launch_case(rc_run --stdout "${tarvik_launch_dir}/rc-run.txt"
    --png "{out}/rc.png=4800x520" --env TARVIK_RC_RESISTOR=2.9
    -- -TarvikRenderBreadboard ${board} "{out}/rc.png")
# The resistor the variable chooses shows in the charge after 40 s: 47 kΩ unless it names
# another index of the table (2.9 is index 2, 10 kΩ); a text that is not wholly a number is
# ignored.
set(rc "{data}/launch/rc-charge.qvn")
tarvik_launch_case(rc_run_default_resistor --line "41=t= 40\\.0 s  V=3\\.440  .*"
    -- -TarvikRenderBreadboard ${rc} "{out}/rc.png")
tarvik_launch_case(rc_run_chosen_resistor --env TARVIK_RC_RESISTOR=2.9
    --line "41=t= 40\\.0 s  V=5\\.891  .*" -- -TarvikRenderBreadboard ${rc} "{out}/rc.png")
tarvik_launch_case(rc_run_resistor_not_a_number --env "TARVIK_RC_RESISTOR=2 "
    --line "41=t= 40\\.0 s  V=3\\.440  .*" -- -TarvikRenderBreadboard ${rc} "{out}/rc.png")
tarvik_launch_case(breadboard_devices --stdout "${tarvik_launch_dir}/devices.txt"
    --png "{out}/devices.png=4800x840"
    -- -TarvikTestBreadboardDevices ${board} "{out}/devices.png")
tarvik_launch_case(breadboard_devices_unreadable --status 1 --stdout-empty --stderr-lines 1
    --only-files 0 -- -TarvikTestBreadboardDevices "{out}/missing.qvn" "{out}/devices.png")
tarvik_launch_case(breadboard_plus --stdout-empty --png "{out}/plus.png=1800x840"
    -- -TarvikRenderBreadboardPlus ${board} "{out}/plus.png")

tarvik_launch_case(logo_drive_check --stdout "${tarvik_launch_dir}/drive-check.txt"
    -- -TarvikTestLogoDrive)
tarvik_launch_case(logo_monitor_check --settings "${tarvik_launch_dir}/logo-settings.json"
    --stdout-empty --stderr-lines 0 --png "{out}/logo.png=980x900"
    --png "{out}/logo.png.canvas.png=\\d+x\\d+" --png "{out}/logo.png.board.png=4400x840"
    -- -TarvikRenderLogo "{out}/logo.png")

# A viewer on the network in headless Chromium, driven by Selenium. Debian's python3-selenium is
# the system interpreter's, so the cases run with that one. They leave their screenshots in the
# build folder's artefacts/ and are skipped (status 77) without the browser, its driver or
# Selenium. The program's web engine cannot run under the sanitizers: that build leaves them out.
if(NOT TARVIK_SANITIZE)
    find_program(TARVIK_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
    if(NOT TARVIK_SYSTEM_PYTHON)
        set(TARVIK_SYSTEM_PYTHON "${Python3_EXECUTABLE}")
    endif()
    function(tarvik_lan_viewer_case name project screenshot)
        add_test(NAME "lan_viewer_${name}"
                 COMMAND "${TARVIK_SYSTEM_PYTHON}" "${tarvik_launch_dir}/lan_viewer.py"
                         --tarvik $<TARGET_FILE:tarvik> --project "${tarvik_launch_data}/${project}"
                         --screenshot "${PROJECT_BINARY_DIR}/artefacts/${screenshot}" ${ARGN})
        set_tests_properties("lan_viewer_${name}" PROPERTIES LABELS "webengine;browser"
            SKIP_RETURN_CODE 77 ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=1")
    endfunction()
    tarvik_lan_viewer_case(users orvane-lan/users.qvn lan-viewer.png --user operator:1234)
    tarvik_lan_viewer_case(pin orvane-lan/pin.qvn lan-viewer-pin.png --pin 2468)

    # The page comes on screen without a click, on a real X server (skipped without Xvfb): in
    # the project window and as the full-screen panel. #eef1f4 is the light page's background.
    add_executable(tarvik_screen_colour "${CMAKE_CURRENT_LIST_DIR}/ScreenColour.cpp")
    target_link_libraries(tarvik_screen_colour PRIVATE Qt6::Gui)
    function(tarvik_web_view_paint_case name)
        add_test(NAME "web_view_paint_${name}"
                 COMMAND Python3::Interpreter "${tarvik_launch_dir}/web_view_paint.py"
                         --tarvik $<TARGET_FILE:tarvik>
                         --probe $<TARGET_FILE:tarvik_screen_colour> --colour eef1f4
                         --min-pixels 20000 -- "${tarvik_launch_data}/orvane-lan/users.qvn"
                         ${ARGN})
        set_tests_properties("web_view_paint_${name}" PROPERTIES LABELS "webengine"
            SKIP_RETURN_CODE 77)
    endfunction()
    tarvik_web_view_paint_case(project_window -TarvikShowOrvane YES)
    tarvik_web_view_paint_case(panel -TarvikOpenPanel YES)
endif()

# Quitting while a call to the online service waits for an answer that never comes: SIGTERM, as
# a desktop logout sends it, ends the program within a second.
add_test(NAME launch_quit_while_a_call_waits
         COMMAND Python3::Interpreter "${tarvik_launch_dir}/quit_while_waiting.py"
                 --tarvik $<TARGET_FILE:tarvik>)
