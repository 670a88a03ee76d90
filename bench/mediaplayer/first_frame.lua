-- Prints the wall-clock time at which mpv starts showing the video (for tv_playback_bench.sh).
mp.register_event("playback-restart", function()
  local clock = io.popen("date +%s%N")
  print("first_frame_ns " .. clock:read("*l"))
  clock:close()
end)
