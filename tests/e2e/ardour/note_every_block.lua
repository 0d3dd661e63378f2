ardour {
	["type"]    = "dsp",
	name        = "Ostrevane Note Every Block",
	category    = "Utility",
	license     = "MIT",
	author      = "Ostrevane tests",
	description = [[Sends a note on (middle C, velocity 127) at the start of every block it runs.]]
}

function dsp_ioconfig ()
	return { { midi_in = 1, midi_out = 1, audio_in = 0, audio_out = 0 } }
end

function dsp_run (_, _, n_samples)
	midiout[1] = { time = 1, data = { 0x90, 60, 127 } }
end
