                         ___                        [ membership application ]
  ___   ___   ________  |   |  ___________   ________   ________   ________ :
  \  \ /  /  |   __   | |   | |   _   _   | |   __   | |   __   | |_____   |:.
   \  V  /   |  |__|  | |   | |  | | | |  | |  |  |  | |  |  |__| |   __   |:.
    \   /    |  ______| |   | |  | | | |  | |  |__|  | |  |       |  |__|  |:.
     \_/     |________| |___| |__| |_| |__| |________| |__|       |________|:.
   `--------------------------------------------------------------------'
              .:: artists :: coders :: distro sites :: write us today ::.
  «¬ý-----------------[  v   e   l   m   o   r   a  ]----------------------ý¬«
  -=[ membership ]=-

handle/nick - nyx
real name - mara lind
email address - nyx@example.test
age - 19
phone number - +46 8 555 0142
city, country - umea, sweden
post/ziupcode - 903 30

languages they code in - pascal, c, asm
time coding - 40
do vga intros? - yes, 4k and 64k
currently a member of - none right now
previously a member of - lumen, ice cold
why join us :-
 your last pack had the best ansis i have seen all year
 and i want to draw for a group that releases every month
