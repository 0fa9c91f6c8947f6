# Emby's live TV, Emby Connect and administration areas, and their tests.
target_sources(server_emby PRIVATE
  emby_live_tv_api.cpp
  emby_connect_service.cpp
  emby_admin_extras_api.cpp
)

orvane_add_test(emby_client_two_tests QT
  SOURCES
    tests/emby_live_tv_test.cpp
    tests/emby_connect_test.cpp
    tests/emby_admin_test.cpp
  LIBS server_emby orvane_fake_http orvane_testkit_qt orvane_testkit_clock
  TIMEOUT 180)
