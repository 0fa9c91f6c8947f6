# Live TV, SyncPlay, the certificate upload server and the administration areas: sources added
# to server_core, and their tests.
target_sources(server_core PRIVATE
  client/request_helpers.cpp
  client/media_browser_live_tv_api.cpp
  models/sync_play_models.cpp
  upload/certificate_upload_server.cpp
  client/media_browser_admin_live_tv_api.cpp
  client/media_browser_admin_environment_api.cpp
  client/media_browser_admin_system_api.cpp
  client/media_browser_admin_users_api.cpp
  client/media_browser_admin_library_api.cpp
  client/media_browser_admin_items_api.cpp
  client/media_browser_admin_plugins_api.cpp
)

orvane_add_test(server_client_two_tests QT
  SOURCES
    tests/certificate_upload_server_test.cpp
    tests/sync_play_models_test.cpp
  LIBS server_core orvane_fake_http orvane_testkit_qt orvane_testkit_clock
  TIMEOUT 180)
