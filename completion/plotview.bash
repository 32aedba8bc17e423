# bash completion for plotview: options (also --name=VALUE), -T's formats,
# --paper's sizes, file names for FILE and -o. Relies on bash-completion's
# helpers; numbers (--pages, --scale, --pen-width, -j) get no completion.

# Every option plotview reads, and those that take a value (kept equal to
# plotview --help by tests/completion).
_plotview_options='-o --output -T --pen --paper --pages --scale --pen-width -j --jobs
                   -h --help --version'
_plotview_valued='-o --output -T --paper --pages --scale --pen-width -j --jobs'
_plotview_formats='png pdf ps svg sixel'
_plotview_papers='a4 letter'

# The long option a word names, as plotview reads it: itself, or the one
# long option it is a prefix of.
_plotview_long_option()
{
    local word=$1 option found=
    for option in $_plotview_options; do
        [[ $option == --* && $option == "$word"* ]] || continue
        [[ $option == "$word" ]] && { echo "$option"; return; }
        [[ -n $found ]] && return
        found=$option
    done
    echo "$found"
}

_plotview()
{
    local cur prev words cword split
    _init_completion -s || return

    local option=$prev
    [[ $prev == --?* ]] && option=$(_plotview_long_option "$prev")
    case $option in
        -o | --output)
            _filedir
            return
            ;;
        -T)
            COMPREPLY=($(compgen -W "$_plotview_formats" -- "$cur"))
            return
            ;;
        --paper)
            COMPREPLY=($(compgen -W "$_plotview_papers" -- "$cur"))
            return
            ;;
        --pages | --scale | --pen-width | -j | --jobs)
            return
            ;;
    esac
    $split && return

    local i
    for ((i = 1; i < cword; i++)); do
        if [[ ${words[i]} == -- ]]; then
            _filedir
            return
        fi
    done
    if [[ $cur == -T?* ]]; then
        COMPREPLY=($(compgen -P -T -W "$_plotview_formats" -- "${cur#-T}"))
    elif [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$_plotview_options" -- "$cur"))
    else
        _filedir
    fi
} &&
    complete -F _plotview plotview
