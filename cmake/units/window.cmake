# The desktop window host. The resource lookup and the call pool build everywhere (their tests
# run in every stage, the pool's also under ThreadSanitizer); the window itself needs GTK 3 and
# WebKitGTK 4.1.
option(VELMO_TEST_HOOKS "Compile the test-only hooks into velmorastine (test builds only)" OFF)

velmo_unit(velmo_window_base
  SOURCES app/resource_path.cpp app/resource_base_linux.cpp app/resource_base_win32.cpp
          app/call_pool.cpp
  DEPS velmo_common)
velmo_test(window_base_test SOURCES tests/unit/window_base_test.cpp DEPS velmo_window_base)
velmo_test(call_pool_test SOURCES tests/unit/call_pool_test.cpp DEPS velmo_window_base
  LABELS concurrency)

if(VELMO_BUILD_WINDOW)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(VELMO_WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0)

  if(VELMO_TEST_HOOKS)
    set(velmo_hooks app/test_hooks_gtk.cpp)
  else()
    set(velmo_hooks app/test_hooks_none.cpp)
  endif()
  velmo_unit(velmo_page_uri SOURCES app/page_uri.cpp SYSTEM_LIBS PkgConfig::VELMO_WEBKIT)
  velmo_unit(velmo_window
    SOURCES app/bridge_gtk.cpp app/window_gtk.cpp ${velmo_hooks}
    DEPS velmo_api velmo_window_base velmo_page_uri
    SYSTEM_LIBS PkgConfig::VELMO_WEBKIT)

  add_executable(velmorastine app/main.cpp)
  target_compile_options(velmorastine PRIVATE ${VELMO_WARNINGS})
  target_link_libraries(velmorastine PRIVATE velmo_window)

  # The program reads ui/ and assets/ from its own folder; in the build tree they are links to
  # the sources, so a page edit shows on the next start without a rebuild.
  foreach(dir ui assets)
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${dir} ${CMAKE_CURRENT_BINARY_DIR}/${dir} SYMBOLIC)
  endforeach()

  velmo_test(page_uri_test SOURCES tests/unit/page_uri_test.cpp DEPS velmo_page_uri)

  if(VELMO_TEST_HOOKS)
    # The real window under Xvfb (needs xvfb-run, xdotool, xprop, ImageMagick).
    add_test(NAME window_smoke
      COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/test-window.sh ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(window_smoke PROPERTIES LABELS window TIMEOUT 300)
  endif()
endif()
