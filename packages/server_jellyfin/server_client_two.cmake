# Jellyfin's live TV, SyncPlay and administration areas, and their tests.
target_sources(server_jellyfin PRIVATE
  jellyfin_sync_play_api.cpp
  jellyfin_admin_backup_api.cpp
)

orvane_add_test(jellyfin_client_two_tests QT
  SOURCES
    tests/jellyfin_live_tv_sync_play_test.cpp
    tests/jellyfin_admin_test.cpp
  LIBS server_jellyfin orvane_fake_http orvane_testkit_qt orvane_testkit_clock
  TIMEOUT 180)
