# Configure's check of the graphics runtime, on a folder with none of it.
include(${SOURCE_DIR}/cmake/KorvessanWebRuntime.cmake)
korvessan_check_web_runtime(${MODULES} ${MODULES}/animejs/lib/anime.min.js)
