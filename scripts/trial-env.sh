# Sourced by run.sh: points the program's home and XDG folders into the trial folder given as
# $1, so a trial's database, preferences and cache stay there and never touch the real home.
trial_home="$1/home"
mkdir -p "$trial_home/.local/share" "$trial_home/.config" "$trial_home/.cache" "$trial_home/.local/state"
export HOME="$trial_home"
export XDG_DATA_HOME="$trial_home/.local/share"
export XDG_CONFIG_HOME="$trial_home/.config"
export XDG_CACHE_HOME="$trial_home/.cache"
export XDG_STATE_HOME="$trial_home/.local/state"
