-- Run by Ardour's headless Lua session tool (see ArdourHostTest.sh):
--
--   ardour7-lua PlayInSession.lua <LV2|VST3> <plug-in name> <bpm> <cycle> <seconds> <session folder>
--
-- Builds a session on the dummy audio backend with one MIDI track holding the
-- plug-in and, after it, the MIDI logger; plays from the start for the given
-- time at the given tempo and cycle length, stops, and checks what the plug-in
-- wrote against the new document's pattern: every note-on and note-off at its
-- exactly computed sample, nothing more, and after the stop only note-offs.
-- Exits 0 when everything matched, 1 otherwise.

local format, pluginName = arg[1], arg[2]
local bpm, cycle, seconds, folder = tonumber (arg[3]), tonumber (arg[4]), tonumber (arg[5]), arg[6]
local rate = 48000

local function fail (text)
	print ("FAILED: " .. text)
	os.exit (1)
end

-- The dummy backend, ten times faster than real time.
local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
if not backend then fail ("no dummy audio backend") end
backend:set_driver ("10x Speed")
AudioEngine:set_buffer_size (cycle)
AudioEngine:set_sample_rate (rate)

if not create_session (folder, "pulsewright", rate) then fail ("could not create a session in " .. folder) end
if Session:get_block_size () ~= cycle then fail ("the engine runs cycles of " .. Session:get_block_size ()) end

local tempoMap = Temporal.TempoMap.fetch_writable ()
tempoMap:set_tempo (Temporal.Tempo (bpm, bpm, 4), Temporal.timepos_t (0))
Temporal.TempoMap.update (tempoMap)

local midi = ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1)
local track = Session:new_midi_track (midi, midi, false, ARDOUR.PluginInfo (), nil, nil, 1, "Pulsewright",
                                      ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false):front ()

local pluginType = format == "LV2" and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3
local pluginId

for info in ARDOUR.LuaAPI.list_plugins ():iter () do
	if info.type == pluginType and info.name == pluginName then pluginId = info.unique_id end
end

if not pluginId then fail ("Ardour did not find the " .. format .. " plug-in " .. pluginName) end

local plugin = ARDOUR.LuaAPI.new_plugin (Session, pluginId, pluginType, "")
if plugin:isnil () then fail ("Ardour could not load the " .. format .. " plug-in " .. pluginId) end
if track:add_processor_by_index (plugin, 0, nil, true) ~= 0 then fail ("could not insert the plug-in") end

local logger = ARDOUR.LuaAPI.new_luaproc (Session, "Pulsewright MIDI Log")
if logger:isnil () then fail ("no MIDI logger script") end
if track:add_processor_by_index (logger, 1, nil, true) ~= 0 then fail ("could not insert the logger") end

-- Play, stop, and let a few stopped cycles pass.
local target = seconds * rate
Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
while Session:transport_sample () < target do ARDOUR.LuaAPI.usleep (1000) end
Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
while Session:transport_rolling () do ARDOUR.LuaAPI.usleep (1000) end
ARDOUR.LuaAPI.usleep (100000)

local stoppedAt = Session:transport_sample ()

-- What the logger kept.
local shmem = logger:to_insert ():plugin (0):to_luaproc ():shmem ()
local count = shmem:atomic_get_int (0)
local log = shmem:to_int (1):array ()
local received, afterStop = {}, {}

for i = 0, count - 1 do
	local at = i * 6
	local e = { sample = log[at + 1] + log[at + 2], status = log[at + 3], note = log[at + 4],
	            rolling = log[at + 5] == 1, offset = log[at + 6] }

	if e.offset ~= 0 then fail ("a split cycle, not expected here") end
	table.insert (e.rolling and received or afterStop, e)
end

close_session ()

-- The new document: key 36 at beats 0, 2, 4 and 6 of an 8-beat loop, each
-- 1/8 beat long, velocity byte 90, channel 1.
local samplesPerBeat = 60 / bpm * rate
local expected = {}

for loop = 0, math.huge do
	if loop * 8 * samplesPerBeat >= stoppedAt then break end

	for _, beat in ipairs ({ 0, 2, 4, 6 }) do
		local on = math.floor ((loop * 8 + beat) * samplesPerBeat + 0.5)
		local off = math.floor ((loop * 8 + beat + 0.125) * samplesPerBeat + 0.5)
		if on < stoppedAt then table.insert (expected, { sample = on, status = 0x90, note = 36 }) end
		if off < stoppedAt then table.insert (expected, { sample = off, status = 0x80, note = 36 }) end
	end
end

local function describe (e) return string.format ("@%d %x %d", e.sample, e.status, e.note) end

local problems = 0

for i = 1, math.max (#expected, #received) do
	local want, got = expected[i], received[i]

	if not want or not got or want.sample ~= got.sample or want.status ~= got.status or want.note ~= got.note then
		print (string.format ("  #%d: expected %s, received %s", i, want and describe (want) or "nothing",
		                      got and describe (got) or "nothing"))
		problems = problems + 1
		if problems > 20 then break end
	end
end

-- A note sounding when the transport stopped ends then (the host may add its
-- own note-off for it); nothing starts.
local sounding = #expected > 0 and expected[#expected].status == 0x90

for _, e in ipairs (afterStop) do
	if e.status & 0xf0 ~= 0x80 then
		print ("  after the stop: " .. describe (e))
		problems = problems + 1
	end
end

if sounding and #afterStop == 0 then
	print ("  the note sounding at the stop never ended")
	problems = problems + 1
end

print (string.format ("%s %g bpm, %d-sample cycles: %d events while rolling (%d expected), %d after the stop at %d",
                      format, bpm, cycle, #received, #expected, #afterStop, stoppedAt))

if problems > 0 then fail (problems .. " mismatches") end
print ("PASSED")
os.exit (0)
