-- A session as a musician makes it: a MIDI track with Dorrik, a factory program
-- chosen from the plug-in's program list, some edits, a short phrase recorded.
local here = os.getenv ("DORRIK_LUA_DIR")
dofile (here .. "/common.lua")

assert (AudioEngine:set_backend ("None (Dummy)", "", ""), "no dummy backend")
local s = create_session (os.getenv ("DORRIK_SESSION_DIR"), "reopen", 48000)
if not s then print ("HOST: no session") os.exit (3) end

local tracks = s:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1), ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2),
	true, ARDOUR.LuaAPI.new_plugin_info ("Dorrik", ARDOUR.PluginType.VST3), nil, nil, 1, "Dorrik",
	ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local route, insert = dorrik_insert (s)
if not insert then print ("PLUGIN: Dorrik was not loaded") close_session () os.exit (4) end
local plug = insert:plugin (0)

local program = plug:preset_by_label ("Stretched Water")
if not program or not plug:load_preset (program) then print ("PLUGIN: program \"Stretched Water\" not loaded") close_session () os.exit (5) end
wait (300)

local edits = { ["A Hardness"] = 0.33, ["Volume"] = 0.7, ["Cutoff"] = 0.2, ["Reverb on"] = 0, ["C motion"] = 0.8 }
for label, value in pairs (edits) do
	local i = parameter_index (insert, label)
	if not i then print ("PLUGIN: no parameter " .. label) close_session () os.exit (6) end
	ARDOUR.LuaAPI.set_plugin_insert_param (insert, i, value)
end
wait (300)

-- A two-note phrase from the host's virtual keyboard port into the armed
-- track while the transport records.
local keyboard = nil
local _, ports = s:engine ():get_ports (ARDOUR.DataType ("midi"), ARDOUR.PortList ())
for port in ports[2]:iter () do
	local midi = port:to_asyncmidiport ()
	if not midi:isnil () and midi:sends_output () and port:name ():find ("virtual%-keyboard") then keyboard = midi end
end
if not keyboard then print ("HOST: no virtual keyboard port") close_session () os.exit (3) end
route:input ():nth (0):connect (keyboard:name ())

local parser = ARDOUR.RawMidiParser ()
local function send (status, note, velocity)
	for _, byte in ipairs ({ status, note, velocity }) do
		if parser:process_byte (byte) then keyboard:write (parser:midi_buffer (), parser:buffer_size (), 0) end
	end
end

local track = route:to_track ()
track:rec_enable_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
wait (300)
s:maybe_enable_record (false)
s:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
wait (300)
send (0x90, 48, 110) send (0x90, 55, 100)
wait (700)
send (0x80, 48, 0) send (0x80, 55, 0)
wait (800)
s:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
wait (500)
s:disable_record (false, false)
track:rec_enable_control ():set_value (0, PBD.GroupControlDisposition.NoGroup)
wait (200)

dump_parameters (insert, os.getenv ("DORRIK_DUMP"))
s:save_state ("", false, false, false, false, false)
close_session ()
