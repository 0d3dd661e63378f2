-- Run by ardour7-lua: the session vst3_export.lua saved, loaded again and
-- exported once more, to a file of its own; the gain's value as the
-- reloaded plug-in shows it is printed.
-- Arguments: session folder, export folder.
local session_dir, export_dir = arg[1], arg[2]

local function fail(what)
	print("failed: " .. what)
	os.exit(1)
end

AudioEngine:set_backend("None (Dummy)", "", "")
local s = load_session(session_dir, "vst3") or fail("load_session")
local t = s:route_by_name("T") or fail("route_by_name")
local gain = t:nth_plugin(1)
if gain:isnil() then fail("nth_plugin") end
print(string.format("gain %.4f", ARDOUR.LuaAPI.get_processor_param(gain, 0, true)))

local e = s:simple_export()
e:set_folder(export_dir)
e:set_range(0, 96000)
if not e:set_preset("3c1d9e2b-7a64-4f0e-b5c8-2d9f1e6a7b30") then fail("set_preset") end
if not e:run_export() then fail("run_export") end
print("exported")
io.stdout:flush()
-- The script's references to the session's routes go before the session:
-- Ardour frees the session in close_session(), and a route the collector
-- destroys after that reads freed memory (valgrind shows it; the heap
-- corruption Ardour at times dies of as it ends).
t, gain, e = nil, nil, nil
collectgarbage()
close_session()
