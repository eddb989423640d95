#!/usr/bin/env bash
# Regenerates docs/screenshots/: the menu (title, map list, quit pop-up), battles on every map, the tower
# panel, the pause panel, a win and a loss, the house card, the bonus card, the leaderboard and
# achievements panels and the screenshot notice, a replay with its ghost hand and "Show me" with its caption.
# (window_*.png are screenshots of the game in a real window under Xvfb, at the sizes they name.)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/release" --target brakmoor-sim
sim="$root/build/release/brakmoor-sim"
shots="$root/scripts/screenshots"
fixtures="$root/tests/tools/fixtures"
out="$root/docs/screenshots"
mkdir -p "$out"

# shot MAP SCRIPT SECOND NAME: plays the script on the map and keeps the frame at that simulated second.
shot() {
  "$sim" --map "$1" --seed 1 --script "$2" --max-seconds "$(($3 + 1))" --screenshot "$3" "$out/$4.png"
}

shot 1 "$shots/map1_battle.script" 75 battle_map1
shot 2 "$shots/map2_battle.script" 262 battle_map2
shot 3 "$fixtures/miniguns_lasers_win_map3.script" 232 battle_map3
shot 2 "$shots/road_arrows.script" 12 road_arrows_map2
shot 2 "$shots/tower_panel.script" 46 tower_panel
shot 2 "$shots/pause_panel.script" 32 pause_panel
shot 2 "$fixtures/miniguns_win_map2.script" 570 win_panel
shot 2 "$fixtures/miniguns_lose_map2.script" 158 loss_panel
# Every lesson of map 1's tutorial with its caption, as a new player who follows each hand meets them.
"$sim" --map 1 --seed 1 --script "$fixtures/tutorial_every_lesson_map1.script" --max-seconds 181 \
  --screenshot 2.2 "$out/tutorial_tap_minigun.png" \
  --screenshot 3.2 "$out/tutorial_upgrade.png" --screenshot 109.2 "$out/tutorial_hellfire.png" \
  --screenshot 114.2 "$out/tutorial_weakest_target.png" --screenshot 179.2 "$out/tutorial_air_strike.png"
shot 1 "$shots/tutorial_placing.script" 2 tutorial_placing
# The bonus note beside the gear, and an upgrade the money does not cover, tapped.
shot 2 "$shots/bonus_note.script" 2 bonus_note
"$sim" --map 2 --seed 1 --script "$shots/refused_upgrade.script" --max-seconds 8 \
  --screenshot 7.4 "$out/refused_upgrade_price.png" --screenshot 7.62 "$out/refused_upgrade.png"
# The menu from the first scene, with a profile that has won maps 1 (three stars) and 2 (two stars).
profile="$(mktemp -d)"
trap 'rm -rf "$profile"' EXIT
printf '%s\n' '{"version": 1, "values": {"MapMax": {"int": 3}, "NumberStar1": {"int": 3}, "NumberStar2": {"int": 2}}}' >"$profile/prefs.json"
"$sim" --scene first --prefs "$profile/prefs.json" --script "$shots/menu_list.script" --max-seconds 4 \
  --screenshot 0.9 "$out/menu_title.png" --screenshot 2.5 "$out/menu_map_list.png" --screenshot 3.5 "$out/menu_quit_popup.png"
# The end of the list once the whole campaign is won: the last maps' thumbnails and the icon past map 22.
printf '%s\n' '{"version": 1, "values": {"MapMax": {"int": 23}, "NumberStar1": {"int": 3}, "NumberStar5": {"int": 2}, "NumberStar11": {"int": 3}, "NumberStar20": {"int": 1}, "NumberStar22": {"int": 3}}}' >"$profile/won.json"
"$sim" --scene first --prefs "$profile/won.json" --script "$shots/menu_list.script" --max-seconds 3 --screenshot 2.5 "$out/menu_campaign_end.png"
# profile_shot SCRIPT SECOND NAME: the same on map 2 from a profile that holds a best score and four achievements.
profile_shot() {
  local dir
  dir="$(mktemp -d)"
  cp "$shots/profile_leaderboard.json" "$dir/leaderboard.json"
  "$sim" --map 2 --seed 1 --prefs "$dir/prefs.json" --script "$1" --max-seconds "$(($2 + 1))" --screenshot "$2" "$out/$3.png"
  rm -rf "$dir"
}

# House cards are off in the shipped data (no advert network): a copy of the data turns them on.
cp -r "$root/data" "$profile/data"
sed -i 's/"houseCards": false/"houseCards": true/' "$profile/data/config.json"
"$sim" --map 2 --seed 1 --data "$profile/data" --script "$shots/house_card.script" --max-seconds 12 --screenshot 11 "$out/house_card.png"
shot 2 "$shots/bonus_card.script" 4 bonus_card
profile_shot "$shots/leaderboard_panel.script" 3 leaderboard_panel
profile_shot "$shots/achievements_panel.script" 4 achievements_panel
profile_shot "$shots/screenshot_toast.script" 4 screenshot_toast

# A replay of the reference bot's battle on map 2 with its ghost hand, and "Show me" with a decision's line.
replay_dir="$(mktemp -d)"
"$sim" --map 2 --seed 1 --bot reference --prefs "$replay_dir/prefs.json" --until end
"$sim" --watch "$(ls "$replay_dir"/replays/*.replay | head -1)" --max-seconds 2 --screenshot 0.68 "$out/replay_ghost_hand.png"
"$sim" --show-me 2 --prefs "$replay_dir/show/prefs.json" --max-seconds 9 --screenshot 8 "$out/show_me_caption.png"
rm -rf "$replay_dir"
# Map 20, where the heaviest kinds first march: the reference bot's last wave, the Behemoth under fire.
"$sim" --map 20 --seed 1 --bot reference --max-seconds 911 --screenshot 910 "$out/heavy_kinds_map20.png"

# Every map of the campaign two minutes into a reference bot's battle, and a contact sheet of them all.
"$root/scripts/ensure-matplotlib.sh"
shots_dir="$root/build/release/campaign_shots"
mkdir -p "$shots_dir"
sheet=()
for json in "$root"/data/maps/map[0-9][0-9].json; do
  file="$(basename "$json" .json)"
  n=$((10#${file#map}))
  "$sim" --map "$n" --seed 1 --bot reference --max-seconds 121 --screenshot 120 "$shots_dir/$file.png"
  sheet+=("Map $n: $(/usr/bin/python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["name"])' "$json")=$shots_dir/$file.png")
done
/usr/bin/python3 "$root/scripts/contact_sheet.py" "$out/campaign.png" "${sheet[@]}"
echo "Screenshots written to $out"
