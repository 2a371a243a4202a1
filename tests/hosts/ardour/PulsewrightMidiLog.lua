ardour {
	["type"]    = "dsp",
	name        = "Pulsewright MIDI Log",
	category    = "Utility",
	license     = "MIT",
	author      = "Pulsewright tests",
	description = [[Keeps every MIDI event that passes, with the transport sample of its cycle, for the Pulsewright host test to read back.]]
}

-- Passes MIDI through unchanged. Each event is kept as six integers: the
-- transport sample at the start of its cycle, its time in the buffer, its
-- first two bytes, whether the transport was rolling, and the offset at which
-- this run starts in the buffer (above 0 only in cycles the host splits).

local capacity = 20000
local fields = 6

function dsp_ioconfig ()
	return { { midi_in = 1, midi_out = 1, audio_in = -1, audio_out = -1 }, }
end

function dsp_init (rate)
	self:shmem ():allocate (1 + capacity * fields)
	self:shmem ():atomic_set_int (0, 0)
end

function dsp_configure (ins, outs)
	n_out = outs
end

function dsp_runmap (bufs, in_map, out_map, n_samples, offset)
	ARDOUR.DSP.process_map (bufs, n_out, in_map, out_map, n_samples, offset)

	local count = self:shmem ():atomic_get_int (0)
	local log = self:shmem ():to_int (1):array ()
	local cycleStart = Session:transport_sample ()
	local rolling = Session:transport_rolling () and 1 or 0
	local input = in_map:get (ARDOUR.DataType ("midi"), 0)

	if input == ARDOUR.ChanMapping.Invalid then
		return
	end

	for _, event in pairs (bufs:get_midi (input):table ()) do
		if count < capacity then
			local bytes = event:buffer ():array ()
			local at = count * fields
			log[at + 1] = cycleStart
			log[at + 2] = event:time ()
			log[at + 3] = bytes[1]
			log[at + 4] = bytes[2] or 0
			log[at + 5] = rolling
			log[at + 6] = offset
			count = count + 1
		end
	end

	self:shmem ():atomic_set_int (0, count)
end
