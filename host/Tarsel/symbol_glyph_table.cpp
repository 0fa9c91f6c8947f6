// Which glyph of the bundled Material Icons font draws each symbol name the application
// asks the symbol channel for. Names follow the platform symbol names the application
// uses; each maps to the icon that depicts the same thing. Sorted by name.
#include "symbol_glyph_table.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace zerivu {
namespace {

struct GlyphEntry {
    std::string_view name;
    char32_t codepoint;
};

constexpr GlyphEntry kGlyphs[] = {
    {"0.circle", 0xe400}, // looks_one
    {"4k.tv", 0xe052}, // hd
    {"airplayvideo", 0xe055}, // airplay
    {"airpods", 0xf01f}, // headphones
    {"ant", 0xe868}, // bug_report
    {"ant.fill", 0xe868}, // bug_report
    {"antenna.radiowaves.left.and.right", 0xe328}, // router
    {"antenna.radiowaves.left.and.right.circle", 0xe51e}, // sensors
    {"app.badge", 0xe5c3}, // apps
    {"appletv", 0xe333}, // tv
    {"archivebox", 0xe149}, // archive
    {"archivebox.fill", 0xe149}, // archive
    {"arrow.2.squarepath", 0xe627}, // sync
    {"arrow.clockwise", 0xe5d5}, // refresh
    {"arrow.clockwise.circle", 0xf053}, // restart_alt
    {"arrow.counterclockwise", 0xe042}, // replay
    {"arrow.counterclockwise.circle.fill", 0xe9d8}, // replay_circle_filled
    {"arrow.down", 0xf090}, // download
    {"arrow.down.app", 0xe62a}, // system_update
    {"arrow.down.app.fill", 0xe62a}, // system_update
    {"arrow.down.circle", 0xf000}, // download_for_offline
    {"arrow.down.circle.dotted", 0xf001}, // downloading
    {"arrow.down.circle.fill", 0xf000}, // download_for_offline
    {"arrow.down.forward.and.arrow.up.backward", 0xe5d1}, // fullscreen_exit
    {"arrow.down.right.and.arrow.up.left", 0xf1cf}, // close_fullscreen
    {"arrow.down.right.and.arrow.up.left.circle", 0xe5d1}, // fullscreen_exit
    {"arrow.down.to.line", 0xe258}, // vertical_align_bottom
    {"arrow.down.to.line.circle", 0xf090}, // download
    {"arrow.down.to.line.compact", 0xe258}, // vertical_align_bottom
    {"arrow.left", 0xe5c4}, // arrow_back
    {"arrow.left.and.right.righttriangle.left.righttriangle.right", 0xe247}, // format_textdirection_l_to_r
    {"arrow.left.arrow.right", 0xe8d4}, // swap_horiz
    {"arrow.right", 0xe5c8}, // arrow_forward
    {"arrow.triangle.2.circlepath", 0xe627}, // sync
    {"arrow.triangle.branch", 0xe0b6}, // call_split
    {"arrow.triangle.merge", 0xe252}, // merge_type
    {"arrow.up.and.down.and.arrow.left.and.right", 0xe89f}, // open_with
    {"arrow.up.arrow.down", 0xe164}, // sort
    {"arrow.up.backward.and.arrow.down.forward", 0xe5d0}, // fullscreen
    {"arrow.up.left.and.arrow.down.right", 0xf1ce}, // open_in_full
    {"arrow.up.left.and.arrow.down.right.circle", 0xe5d0}, // fullscreen
    {"arrow.up.left.and.down.right.magnifyingglass", 0xe56b}, // zoom_out_map
    {"arrow.up.right.square", 0xe89e}, // open_in_new
    {"arrow.up.to.line", 0xe25a}, // vertical_align_top
    {"arrow.uturn.backward", 0xe8b3}, // restore
    {"arrowshape.turn.up.left", 0xe15e}, // reply
    {"arrowshape.turn.up.right", 0xe154}, // forward
    {"arrowtriangle.left.fill", 0xe5de}, // arrow_left
    {"arrowtriangle.right.fill", 0xe5df}, // arrow_right
    {"aspectratio", 0xe85b}, // aspect_ratio
    {"at", 0xe0e6}, // alternate_email
    {"backward.end.fill", 0xe045}, // skip_previous
    {"backward.fill", 0xe020}, // fast_rewind
    {"bag", 0xf1cc}, // shopping_bag
    {"bed.double", 0xe53a}, // hotel
    {"bell", 0xe7f4}, // notifications
    {"bell.fill", 0xe7f4}, // notifications
    {"bell.slash", 0xe7f6}, // notifications_off
    {"bolt", 0xea0b}, // bolt
    {"bolt.fill", 0xea0b}, // bolt
    {"book", 0xea19}, // menu_book
    {"book.fill", 0xea19}, // menu_book
    {"bookmark", 0xe867}, // bookmark_border
    {"bookmark.fill", 0xe866}, // bookmark
    {"books.vertical", 0xe431}, // collections_bookmark
    {"books.vertical.fill", 0xe431}, // collections_bookmark
    {"bubble.left", 0xe0bf}, // forum
    {"bubble.left.and.bubble.right", 0xe0bf}, // forum
    {"cable.connector", 0xe8c2}, // settings_input_hdmi
    {"calendar", 0xe935}, // calendar_today
    {"camera", 0xe412}, // photo_camera
    {"camera.filters", 0xe3d3}, // filter
    {"captions.bubble", 0xe048}, // subtitles
    {"captions.bubble.fill", 0xe048}, // subtitles
    {"cart", 0xe8cc}, // shopping_cart
    {"character.textbox", 0xe165}, // text_format
    {"chart.bar", 0xe1af}, // data_usage
    {"chart.pie", 0xe6c4}, // pie_chart
    {"checklist", 0xe6b1}, // checklist
    {"checkmark", 0xe5ca}, // check
    {"checkmark.circle", 0xe92d}, // check_circle_outline
    {"checkmark.circle.fill", 0xe86c}, // check_circle
    {"checkmark.shield", 0xe8e8}, // verified_user
    {"checkmark.shield.fill", 0xe8e8}, // verified_user
    {"checkmark.square.fill", 0xe834}, // check_box
    {"chevron.down", 0xe5cf}, // expand_more
    {"chevron.left", 0xe5cb}, // chevron_left
    {"chevron.left.forwardslash.chevron.right", 0xe86f}, // code
    {"chevron.right", 0xe5cc}, // chevron_right
    {"chevron.up", 0xe5ce}, // expand_less
    {"circle", 0xef4a}, // circle
    {"circle.dashed", 0xe3a2}, // blur_circular
    {"circle.fill", 0xef4a}, // circle
    {"circle.grid.3x3", 0xe3a5}, // blur_on
    {"circle.hexagongrid", 0xe3a5}, // blur_on
    {"circle.lefthalf.filled", 0xeb37}, // contrast
    {"circle.righthalf.filled", 0xe3ab}, // brightness_6
    {"clock", 0xe8b5}, // schedule
    {"clock.fill", 0xe924}, // watch_later
    {"cloud", 0xe2bd}, // cloud
    {"cloud.fill", 0xe2bd}, // cloud
    {"compress", 0xe94d}, // compress
    {"computermouse", 0xe323}, // mouse
    {"cpu", 0xe322}, // memory
    {"crop", 0xe3be}, // crop
    {"crown", 0xe7af}, // workspace_premium
    {"cup.and.saucer", 0xe541}, // local_cafe
    {"desktopcomputer", 0xe30c}, // desktop_windows
    {"display", 0xe30c}, // desktop_windows
    {"doc", 0xea0e}, // file_present
    {"doc.on.doc", 0xe173}, // file_copy
    {"doc.plaintext", 0xf1c6}, // text_snippet
    {"doc.text", 0xe873}, // description
    {"dot.radiowaves.left.and.right", 0xe8c7}, // settings_remote
    {"dot.radiowaves.right", 0xe51e}, // sensors
    {"drop", 0xe91c}, // opacity
    {"drop.fill", 0xe91c}, // opacity
    {"ear", 0xe023}, // hearing
    {"ear.badge.checkmark", 0xf104}, // hearing_disabled
    {"ellipsis", 0xe5d3}, // more_horiz
    {"ellipsis.circle", 0xe5d3}, // more_horiz
    {"envelope", 0xe0be}, // email
    {"exclamationmark.bubble", 0xe87f}, // feedback
    {"exclamationmark.circle", 0xe001}, // error_outline
    {"exclamationmark.circle.fill", 0xe000}, // error
    {"exclamationmark.triangle", 0xf083}, // warning_amber
    {"exclamationmark.triangle.fill", 0xe002}, // warning
    {"externaldrive", 0xe1db}, // storage
    {"externaldrive.fill", 0xe1db}, // storage
    {"eye", 0xe8f4}, // visibility
    {"eye.fill", 0xe8f4}, // visibility
    {"eye.slash", 0xe8f5}, // visibility_off
    {"eye.slash.fill", 0xe8f5}, // visibility_off
    {"eyedropper", 0xe3b8}, // colorize
    {"figure.2.and.child.holdinghands", 0xf1a2}, // family_restroom
    {"figure.and.child.holdinghands", 0xf1a2}, // family_restroom
    {"film", 0xe02c}, // movie
    {"film.fill", 0xe02c}, // movie
    {"film.stack", 0xe04a}, // video_library
    {"flag", 0xe153}, // flag
    {"flame", 0xe80e}, // whatshot
    {"folder", 0xe2c8}, // folder_open
    {"folder.fill", 0xe2c7}, // folder
    {"forward.end.fill", 0xe044}, // skip_next
    {"forward.fill", 0xe01f}, // fast_forward
    {"gamecontroller", 0xea28}, // sports_esports
    {"gamecontroller.fill", 0xea28}, // sports_esports
    {"gauge", 0xe9e4}, // speed
    {"gear", 0xe8b8}, // settings
    {"gearshape", 0xe8b8}, // settings
    {"gearshape.fill", 0xe8b8}, // settings
    {"gift", 0xe8f6}, // card_giftcard
    {"globe", 0xe894}, // language
    {"gobackward", 0xe059}, // replay_10
    {"gobackward.10", 0xe059}, // replay_10
    {"gobackward.30", 0xe05a}, // replay_30
    {"goforward", 0xe056}, // forward_10
    {"goforward.10", 0xe056}, // forward_10
    {"goforward.30", 0xe057}, // forward_30
    {"h.square", 0xe024}, // high_quality
    {"h.square.fill", 0xe024}, // high_quality
    {"hammer", 0xf10b}, // handyman
    {"hand.raised", 0xf0dc}, // privacy_tip
    {"hdr.circle", 0xe3ee}, // hdr_on
    {"headphones", 0xf01f}, // headphones
    {"heart", 0xe87e}, // favorite_border
    {"heart.fill", 0xe87d}, // favorite
    {"hifispeaker", 0xe32d}, // speaker
    {"hifispeaker.2", 0xe32e}, // speaker_group
    {"hifispeaker.fill", 0xe32d}, // speaker
    {"hourglass", 0xe88b}, // hourglass_empty
    {"house", 0xe88a}, // home
    {"house.fill", 0xe88a}, // home
    {"icloud.and.arrow.down", 0xe2c0}, // cloud_download
    {"icloud.and.arrow.up", 0xe2c3}, // cloud_upload
    {"info.circle", 0xe88f}, // info_outline
    {"info.circle.fill", 0xe88e}, // info
    {"internaldrive", 0xe1db}, // storage
    {"ipad.and.iphone", 0xe1b1}, // devices
    {"iphone", 0xe32c}, // smartphone
    {"key", 0xe0da}, // vpn_key
    {"key.fill", 0xe0da}, // vpn_key
    {"keyboard", 0xe312}, // keyboard
    {"keyboard.badge.ellipsis", 0xf028}, // keyboard_alt
    {"laptopcomputer", 0xe31e}, // laptop
    {"leaf", 0xea35}, // eco
    {"lightbulb", 0xe0f0}, // lightbulb
    {"line.3.horizontal", 0xe5d2}, // menu
    {"line.3.horizontal.circle", 0xe8fe}, // reorder
    {"line.3.horizontal.decrease", 0xe152}, // filter_list
    {"line.3.horizontal.decrease.circle", 0xe152}, // filter_list
    {"line.3.horizontal.decrease.circle.fill", 0xe152}, // filter_list
    {"line.horizontal.3", 0xe25d}, // drag_handle
    {"link", 0xe157}, // link
    {"list.and.film", 0xe05f}, // playlist_play
    {"list.bullet", 0xe896}, // list
    {"list.bullet.indent", 0xe8fe}, // reorder
    {"list.bullet.rectangle", 0xe0ee}, // list_alt
    {"list.dash", 0xe896}, // list
    {"list.number", 0xe242}, // format_list_numbered
    {"livephoto", 0xe9c1}, // motion_photos_on
    {"location", 0xe569}, // near_me
    {"lock", 0xe897}, // lock
    {"lock.fill", 0xe897}, // lock
    {"lock.rotation", 0xe1be}, // screen_lock_landscape
    {"lock.shield", 0xf0dc}, // privacy_tip
    {"magnifyingglass", 0xe8b6}, // search
    {"magnifyingglass.circle", 0xe43f}, // image_search
    {"mappin", 0xe55f}, // place
    {"memorychip", 0xe322}, // memory
    {"mic", 0xe029}, // mic
    {"mic.fill", 0xe029}, // mic
    {"mic.slash", 0xe02b}, // mic_off
    {"minus", 0xe15b}, // remove
    {"minus.circle", 0xe15d}, // remove_circle_outline
    {"minus.magnifyingglass", 0xe900}, // zoom_out
    {"moon", 0xf03d}, // nightlight
    {"moon.fill", 0xe51c}, // dark_mode
    {"moon.stars", 0xea46}, // nights_stay
    {"music.mic", 0xec0b}, // lyrics
    {"music.note", 0xe405}, // music_note
    {"music.note.list", 0xe03d}, // queue_music
    {"music.quarternote.3", 0xe3a1}, // audiotrack
    {"network", 0xe9f4}, // hub
    {"number", 0xf045}, // pin
    {"numbersign", 0xe9ef}, // tag
    {"opticaldisc", 0xe019}, // album
    {"opticaldisc.fill", 0xe019}, // album
    {"paintbrush", 0xe3ae}, // brush
    {"paintbrush.fill", 0xe3ae}, // brush
    {"paintpalette", 0xe40a}, // palette
    {"paintpalette.fill", 0xe40a}, // palette
    {"paperplane", 0xe163}, // send
    {"pause", 0xe034}, // pause
    {"pause.circle", 0xe036}, // pause_circle_outline
    {"pause.fill", 0xe034}, // pause
    {"pencil", 0xe3c9}, // edit
    {"pencil.tip.crop.circle", 0xe22b}, // border_color
    {"person", 0xe7fd}, // person
    {"person.2", 0xe7fb}, // people
    {"person.2.fill", 0xe7fb}, // people
    {"person.3", 0xf233}, // groups
    {"person.3.fill", 0xf233}, // groups
    {"person.badge.shield.checkmark", 0xef3d}, // admin_panel_settings
    {"person.circle", 0xe853}, // account_circle
    {"person.crop.circle", 0xe853}, // account_circle
    {"person.crop.circle.badge.checkmark", 0xf02e}, // manage_accounts
    {"person.fill", 0xe7fd}, // person
    {"person.fill.questionmark", 0xe94c}, // contact_support
    {"photo", 0xe410}, // photo
    {"photo.fill", 0xe410}, // photo
    {"photo.on.rectangle", 0xe413}, // photo_library
    {"photo.stack", 0xe3b6}, // collections
    {"pin", 0xf10d}, // push_pin
    {"pin.fill", 0xf10d}, // push_pin
    {"pip.enter", 0xe911}, // picture_in_picture_alt
    {"play", 0xe037}, // play_arrow
    {"play.circle", 0xe039}, // play_circle_outline
    {"play.circle.fill", 0xe1c4}, // play_circle
    {"play.fill", 0xe037}, // play_arrow
    {"play.rectangle", 0xe63a}, // ondemand_video
    {"play.rectangle.fill", 0xf06a}, // smart_display
    {"play.square.stack", 0xe04a}, // video_library
    {"play.square.stack.fill", 0xe04a}, // video_collection
    {"play.tv", 0xe639}, // live_tv
    {"play.tv.fill", 0xe639}, // live_tv
    {"plus", 0xe145}, // add
    {"plus.circle", 0xe148}, // add_circle_outline
    {"plus.circle.fill", 0xe147}, // add_circle
    {"plus.magnifyingglass", 0xe8ff}, // zoom_in
    {"power", 0xe8ac}, // power_settings_new
    {"powersleep", 0xef44}, // bedtime
    {"puzzlepiece", 0xe87b}, // extension
    {"puzzlepiece.fill", 0xe87b}, // extension
    {"qrcode", 0xef6b}, // qr_code
    {"questionmark.circle", 0xe8fd}, // help_outline
    {"questionmark.circle.fill", 0xe887}, // help
    {"quote.bubble", 0xe244}, // format_quote
    {"record.circle", 0xe019}, // album
    {"rectangle.3.group", 0xe886}, // group_work
    {"rectangle.3.group.fill", 0xe886}, // group_work
    {"rectangle.and.pencil.and.ellipsis", 0xe745}, // edit_note
    {"rectangle.arrowtriangle.2.outward", 0xea10}, // fit_screen
    {"rectangle.compress.vertical", 0xe94d}, // compress
    {"rectangle.fill.on.rectangle.fill", 0xe8aa}, // picture_in_picture
    {"rectangle.grid.2x2", 0xe9b0}, // grid_view
    {"rectangle.on.rectangle", 0xe8eb}, // view_carousel
    {"rectangle.portrait.and.arrow.right", 0xe879}, // exit_to_app
    {"rectangle.split.3x1", 0xe8eb}, // view_carousel
    {"rectangle.stack", 0xe8f2}, // view_stream
    {"rectangle.stack.badge.person.crop", 0xe03f}, // recent_actors
    {"rectangle.stack.badge.play", 0xe03c}, // queue
    {"rectangle.stack.fill", 0xe04a}, // video_collection
    {"repeat", 0xe040}, // repeat
    {"repeat.1", 0xe041}, // repeat_one
    {"restart", 0xf053}, // restart_alt
    {"rotate.right", 0xe1c1}, // screen_rotation
    {"safari", 0xe87a}, // explore
    {"scissors", 0xe14e}, // content_cut
    {"sdcard", 0xe623}, // sd_card
    {"server.rack", 0xe875}, // dns
    {"shield", 0xe9e0}, // shield
    {"shield.fill", 0xe9e0}, // shield
    {"shuffle", 0xe043}, // shuffle
    {"sidebar.left", 0xf114}, // view_sidebar
    {"sidebar.right", 0xf114}, // view_sidebar
    {"slider.horizontal.3", 0xe429}, // tune
    {"slider.vertical.3", 0xe01d}, // equalizer
    {"sparkle.magnifyingglass", 0xe1d2}, // troubleshoot
    {"sparkles", 0xe65f}, // auto_awesome
    {"sparkles.rectangle.stack", 0xe661}, // auto_awesome_motion
    {"sparkles.tv", 0xe43a}, // movie_filter
    {"speaker.fill", 0xe04e}, // volume_mute
    {"speaker.slash.fill", 0xe04f}, // volume_off
    {"speaker.wave.1.fill", 0xe04d}, // volume_down
    {"speaker.wave.2.fill", 0xe050}, // volume_up
    {"speaker.wave.3.fill", 0xe050}, // volume_up
    {"speedometer", 0xe9e4}, // speed
    {"square", 0xe835}, // check_box_outline_blank
    {"square.3.layers.3d", 0xe53b}, // layers
    {"square.and.arrow.down", 0xe8d7}, // system_update_alt
    {"square.and.arrow.up", 0xe6b8}, // ios_share
    {"square.and.line.vertical.and.square", 0xe8f3}, // view_week
    {"square.and.pencil", 0xe745}, // edit_note
    {"square.dashed", 0xe3c2}, // crop_free
    {"square.fill.text.grid.1x2", 0xe06d}, // featured_play_list
    {"square.grid.2x2", 0xe5c3}, // apps
    {"square.grid.2x2.fill", 0xe574}, // category
    {"square.grid.3x3", 0xe5c3}, // apps
    {"square.on.square", 0xe14d}, // content_copy
    {"square.stack", 0xe04a}, // video_collection
    {"square.stack.3d.up", 0xe53b}, // layers
    {"star", 0xe83a}, // star_border
    {"star.bubble", 0xf054}, // reviews
    {"star.circle", 0xe8d0}, // stars
    {"star.fill", 0xe838}, // star
    {"stethoscope", 0xe1d2}, // troubleshoot
    {"stop", 0xe047}, // stop
    {"stop.fill", 0xe047}, // stop
    {"storefront", 0xea12}, // storefront
    {"sun.max", 0xe1ac}, // brightness_high
    {"sun.max.fill", 0xe1ac}, // brightness_high
    {"sun.min", 0xe1ad}, // brightness_low
    {"sun.min.fill", 0xe1ad}, // brightness_low
    {"surround.sound", 0xe049}, // surround_sound
    {"switch.2", 0xe9f6}, // toggle_on
    {"tag", 0xe892}, // label
    {"tag.fill", 0xe892}, // label
    {"tag.slash", 0xe9b6}, // label_off
    {"text.alignleft", 0xe236}, // format_align_left
    {"text.badge.plus", 0xe03b}, // playlist_add
    {"text.justify.left", 0xe247}, // format_textdirection_l_to_r
    {"text.justify.right", 0xe248}, // format_textdirection_r_to_l
    {"text.line.first.and.arrowtriangle.forward", 0xe066}, // queue_play_next
    {"textformat", 0xe262}, // text_fields
    {"textformat.123", 0xe242}, // format_list_numbered
    {"textformat.size", 0xe245}, // format_size
    {"theatermasks", 0xea66}, // theater_comedy
    {"theatermasks.fill", 0xea66}, // theater_comedy
    {"timer", 0xe425}, // timer
    {"togglepower", 0xe9f6}, // toggle_on
    {"trash", 0xe872}, // delete
    {"trash.fill", 0xe872}, // delete
    {"trash.slash", 0xe92b}, // delete_forever
    {"tray", 0xe156}, // inbox
    {"tray.full", 0xe156}, // inbox
    {"trophy", 0xea23}, // emoji_events
    {"tv", 0xe333}, // tv
    {"tv.fill", 0xe333}, // tv
    {"video", 0xe04b}, // videocam
    {"video.badge.waveform", 0xea75}, // video_settings
    {"video.fill", 0xe04b}, // videocam
    {"wand.and.rays", 0xe664}, // auto_fix_normal
    {"wand.and.stars", 0xe663}, // auto_fix_high
    {"waveform", 0xe1b8}, // graphic_eq
    {"waveform.path.ecg", 0xe01d}, // equalizer
    {"wifi", 0xe63e}, // wifi
    {"wifi.slash", 0xe648}, // wifi_off
    {"wrench", 0xe869}, // build
    {"wrench.and.screwdriver", 0xe869}, // build
    {"xmark", 0xe5cd}, // close
    {"xmark.circle", 0xe888}, // highlight_off
    {"xmark.circle.fill", 0xe5c9}, // cancel
    {"zzz", 0xe046}, // snooze
};

} // namespace

std::optional<char32_t> glyphForSymbol(std::string_view name)
{
    const auto found = std::lower_bound(std::begin(kGlyphs), std::end(kGlyphs), name,
                                        [](const GlyphEntry& entry, std::string_view key) { return entry.name < key; });
    if (found == std::end(kGlyphs) || found->name != name)
        return std::nullopt;
    return found->codepoint;
}

std::size_t symbolGlyphCount()
{
    return std::size(kGlyphs);
}

bool symbolGlyphTableIsSorted()
{
    return std::is_sorted(std::begin(kGlyphs), std::end(kGlyphs),
                          [](const GlyphEntry& a, const GlyphEntry& b) { return a.name < b.name; })
        && std::adjacent_find(std::begin(kGlyphs), std::end(kGlyphs),
                              [](const GlyphEntry& a, const GlyphEntry& b) { return a.name == b.name; })
        == std::end(kGlyphs);
}

} // namespace zerivu
