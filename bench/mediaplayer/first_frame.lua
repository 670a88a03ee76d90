-- Prints when mpv starts opening the address and when it starts showing the video, as wall-clock
-- nanoseconds (for tv_playback_bench.sh).
local function print_time(label)
  local clock = io.popen("date +%s%N")
  print(label .. " " .. clock:read("*l"))
  clock:close()
end

mp.register_event("start-file", function() print_time("play_ns") end)
mp.register_event("playback-restart", function() print_time("first_frame_ns") end)
