# bash completion for sorvane-cli (generated from its option table)
_sorvane_cli_takes_value()
{
    case " --find --replace " in
        *" $1 "*) return 0 ;;
    esac
    [[ $1 == -[!-]* ]] || return 1
    local i
    for ((i = 1; i < ${#1}; i++)); do
        case er in
            *"${1:i:1}"*) ((i == ${#1} - 1)); return ;;
        esac
    done
    return 1
}
_sorvane_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]} i word
    local prev=${COMP_WORDS[COMP_CWORD-1]} before=${COMP_WORDS[COMP_CWORD-2]}
    COMPREPLY=()
    if _sorvane_cli_takes_value "$prev" || { [[ $prev == = ]] && _sorvane_cli_takes_value "$before"; }; then
        return 0
    fi
    # Options come before the first file name (- is standard input, a file name).
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        [[ $word == -- ]] && break
        [[ $word == -?* || $word == = ]] && continue
        _sorvane_cli_takes_value "${COMP_WORDS[i-1]}" && continue
        [[ ${COMP_WORDS[i-1]} == = ]] && _sorvane_cli_takes_value "${COMP_WORDS[i-2]}" && continue
        break
    done
    if ((i == COMP_CWORD)) && [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "--case-sensitive -s --whole-word -w --regex -E --backup -b --dynamic-variables --find -e --replace -r --dry-run -n --keep-line-endings --no-keep-line-endings --preserve-case --no-preserve-case --json --no-undo --undo --list-runs --quiet -q --null -0 --help -h --version -V " -- "$cur")
        return 0
    fi
    # After the first file name a word may be the switch that runs.
    if ((i < COMP_CWORD)); then
        mapfile -t COMPREPLY < <(compgen -W -execute -- "$cur"; compgen -f -- "$cur")
        return 0
    fi
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}
complete -o filenames -F _sorvane_cli sorvane-cli
